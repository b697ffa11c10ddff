#pragma once

#include <cstdint>
#include <string>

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

}  // namespace velmira
