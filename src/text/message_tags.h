#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmira {

class CMessageLayers;
struct CMessageLayer;
class CScriptBlock;
class ITagLog;
class CVariables;

// Fixed messages of the message tags (UTF-8; logged in the scenario charset).
namespace message_messages {
inline constexpr const char* kUnitTooWide =
    "このシナリオブロックは単体で一行に収まらないため無視されます。(%s)";
inline constexpr const char* kOverflowed = "メッセージレイヤーがあふれました。(%s)";
inline constexpr const char* kNoFontPair = "対になるfontタグが見つかりません。";
inline constexpr const char* kNestedRuby = "rubyタグは二重にできません。";
inline constexpr const char* kNoRubyPair = "対になるrubyタグが見つかりません。";
inline constexpr const char* kLayerChanged = "メッセージレイヤーが %s に変更されました。";
inline constexpr const char* kNoChgmsgPair =
    "対になるchgmsgタグが見つかりません。現在のメッセージレイヤーは %s です。";
// Messages of this engine for faults the author should hear about.
inline constexpr const char* kNoLinkPair = "対になるlinkタグが見つかりません。";
inline constexpr const char* kLinkOpenAtPageEnd =
    "linkタグが閉じられないままページが終わりました。リンクはここで閉じます。";
inline constexpr const char* kRubyOpenAtTextEnd =
    "rubyタグが閉じられないまま文章が止まりました。集めた文字をここで表示します。(%s)";
inline constexpr const char* kFontOpenAtPageEnd =
    "fontタグが閉じられないままページが終わりました。次のページにも引き継がれます。";
inline constexpr const char* kNoMessageLayer = "指定されたメッセージレイヤーが見つかりません。(%s)";
}  // namespace message_messages

// The name of the layer that text printed before any `chgmsg` goes to.
inline constexpr const char* kFirstMessageLayer = "message0";

// What the message tags need of the engine that runs them.
class IMessageTagHost {
public:
    virtual ~IMessageTagHost() = default;
    virtual ITagLog& tagLog() = 0;
    virtual CVariables& variables() = 0;
    virtual CMessageLayers& messageLayers() = 0;
    // Runs `tag` before the next block of the scenario.
    virtual void enqueueTag(CScriptBlock tag) = 0;
    // A draw of the engine's random generator.
    virtual std::int32_t randomDraw() = 0;
    virtual bool isSkipping() = 0;
    // `rp` ends the page of `layer`: the backlog keeps it when the tag and the engine's
    // switches say so.
    virtual void writeBacklog(const CScriptBlock& /*rpTag*/, const CMessageLayer& /*layer*/) {}
    // The scenario file being run (a link's default `file`).
    virtual std::string currentScenarioFile() = 0;
    // Runs a clicked link's record as layer events run theirs (at once, or after a mode).
    virtual void runLinkRecord(const CScriptBlock& record) = 0;
};

// The handlers. `replaying` is true while a saved page is rebuilt: the tags are then not
// recorded again.
void printTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host);
void rtTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host);
void rpTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host);
void fontdefaultTag(const CScriptBlock& tag, IMessageTagHost& host);
void fontinitTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host);
void fontTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host);
void fontEndTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host);
void rubyTag(const CScriptBlock& tag, IMessageTagHost& host);
void rubyEndTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host);
void scetweenTag(const CScriptBlock& tag, IMessageTagHost& host);
void chgmsgTag(const CScriptBlock& tag, IMessageTagHost& host);
void chgmsgEndTag(const CScriptBlock& tag, IMessageTagHost& host);
void sceinTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host);
void sceoutTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host);
void prohibitTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host);
void indentTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host);
void wordpartsTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host);
void linkTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host);
void linkEndTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host);
void linkresetTag(const CScriptBlock& tag, IMessageTagHost& host);
void linkdisableTag(const CScriptBlock& tag, IMessageTagHost& host);
void glyphTag(const CScriptBlock& tag, IMessageTagHost& host);

// The text ends for now (`tag` is the `@` or `stop` that ends it): a ruby the author left open
// is placed with what it collected (reported), then the new characters appear.
void endOfTextTag(const CScriptBlock& tag, IMessageTagHost& host);

// Shared by the handlers of the message tags.
namespace message_tag_parts {
// A fixed message with `text` (scenario charset) in place of its "%s".
std::string withText(const char* utf8, std::string_view text);
bool isOn(const CScriptBlock& tag, std::string_view key);
// The current layer; text that arrives before any `chgmsg` makes the first one.
CMessageLayer& currentLayer(IMessageTagHost& host);
void record(CMessageLayer& layer, const CScriptBlock& tag, bool replaying);
}  // namespace message_tag_parts

}  // namespace velmira
