#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "script/script_block.h"
#include "text/click_glyph.h"
#include "text/font_property.h"
#include "text/linkable_text_layer.h"

namespace velmira {

class CFileFactory;
class CFontRenderer;
class CImageLoaders;
class CTweenRegistry;
class IGraphicsRenderer;
class ILayer;
class IScenarioLog;
class CVelmiraLayer;

// A message layer and what the engine keeps beside it: its own font renderer, the font stack
// (the top is the layer's property) and the stack as it stood when the page began, the tags
// that built the page, and the four tween lists of its characters.
struct CMessageLayer {
    std::shared_ptr<CLinkableTextLayer> layer;
    std::shared_ptr<CFontRenderer> renderer;
    std::vector<CFontProperty> fontStack;
    std::vector<CFontProperty> pageStartFonts;
    std::vector<CScriptBlock> pageHistory;
    // Given to characters as they appear, to the page's characters when a page ends, and run
    // on the whole page when the layer is shown and hidden.
    CTextLayer::CTweenList in, out, show, hide;
    // The latest `prohibit` tag, and the latest `indent` or `wordparts` tag, with the copies
    // a page end takes as the settings in force when the next page began.
    std::optional<CScriptBlock> prohibit, wording;
    std::optional<CScriptBlock> pageStartProhibit, pageStartWording;
    // The click-wait glyph.
    CGlyphInfo glyph;
    // Set while the layer stands in the display tree (under its name) instead of above it.
    std::shared_ptr<CVelmiraLayer> node;
    // A `link` tag is open (even one of a type that begins no link), for `/link`.
    bool linkTag = false;
};

// The engine's message layers by name, the current one and the names `chgmsg` stacked, the
// default font record, and the ruby being collected. Layers are drawn above the layer tree.
class CMessageLayers {
public:
    struct Services {
        std::shared_ptr<IGraphicsRenderer> renderer;
        // `.rft` glyph images; font files and `.rft` files come through `files`.
        std::shared_ptr<CImageLoaders> loaders;
        std::shared_ptr<CFileFactory> files;
        // Character tweens run here; the text waits ask it.
        CTweenRegistry* tweens = nullptr;
        // Where layers kept outside the tree are drawn (the stage's list).
        std::map<std::string, std::shared_ptr<ILayer>>* drawn = nullptr;
        // Damaged fonts and stand-in faces are reported here.
        IScenarioLog* log = nullptr;
        // The scenario charset (0 Shift_JIS, 1 EUC-JP, 2 UTF-8).
        int encoding = 0;
        // A uniform number below its bound, for shuffled tween delays.
        std::function<std::uint32_t(std::uint32_t bound)> random;
        // The root of the display tree, where layered message layers and glyphs stand.
        std::function<CVelmiraLayer*()> root;
    };

    // The ruby of `ruby` … `/ruby`: the base text collected so far and the ruby text.
    struct CRuby {
        bool on = false;
        std::string base;
        std::string text;
        // The block did not fit and its `/ruby` waits in the queue behind a click wait and a
        // page end: the ruby is not left open by the author.
        bool carried = false;
    };

    explicit CMessageLayers(Services services);
    ~CMessageLayers();
    CMessageLayers(const CMessageLayers&) = delete;
    CMessageLayers& operator=(const CMessageLayers&) = delete;

    // The layer of that name, or null.
    CMessageLayer* find(const std::string& name);
    // The layer of that name, made when missing: drawn above the tree, with the default font
    // record as its property and the only entry of its stack.
    CMessageLayer& obtain(const std::string& name);
    // The current layer, or null before any was chosen.
    CMessageLayer* current();
    const std::string& currentName() const { return currentName_; }
    // Makes the layer current (made when missing).
    CMessageLayer& setCurrent(const std::string& name);
    // Names stacked by `chgmsg` for `/chgmsg`.
    std::vector<std::string>& nameStack() { return nameStack_; }
    // The record `fontdefault` edits and new layers and `fontinit` start from.
    CFontProperty& defaultFont() { return defaultFont_; }
    CRuby& ruby() { return ruby_; }
    // The backlog's scroll tween lists by type ("backlog_down_in", "backlog_down_out",
    // "backlog_up_in", "backlog_up_out"); null for any other type.
    CTextLayer::CTweenList* backlogTweens(const std::string& type);
    const std::map<std::string, CMessageLayer>& layers() const { return layers_; }

    // Gives the layer the top of its font stack as its property.
    static void applyFont(CMessageLayer& layer);

    // ---- What the engine asks and tells ----
    // The current layer's characters have all appeared (true without a layer).
    bool isTextComplete() const;
    // The tweens of the current layer's last clear have ended (true without a layer).
    bool isClearComplete() const;
    // Every character tween of the current layer ends at once.
    void showAllText();
    // The text ends here for now: the characters added since the last time appear through the
    // "in" list (at once while skipping, when every layer is told).
    void endOfText(bool skipping);
    // A text wait starts: the current layer's characters added since the last time appear
    // through its "in" list, or at once.
    void startAppearance(bool instant);
    // The hide mode: the layers named in `names` (every layer when it is empty) are hidden;
    // when the mode ends, the layers it hid are shown again and run their "show" lists.
    void setHidden(bool hidden, const std::vector<std::string>& names = {});
    bool isHidden() const { return hidden_; }
    // Every frame of the hide mode: a layer whose "hide" list has played goes out of sight.
    void updateHidden();

    // Where the layer is drawn (`chgmsg layered`): true puts it into the display tree under
    // its name, false takes it out and draws it above the tree.
    void setLayered(const std::string& name, bool layered);

    // The click-wait glyph of the current layer is shown (`pageEnd`: a page end follows the
    // wait) / hidden again.
    void showGlyph(bool pageEnd);
    void hideGlyph();
    // The automode indicator of the current layer: whether one is set and its layer.
    void setAutomodeIndicator(bool enabled, std::string layer) {
        indicatorEnabled_ = enabled;
        indicatorLayer_ = std::move(layer);
    }
    void setAutomodeIndicatorOn(bool on) { indicatorOn_ = on; }
    bool automodeIndicatorOn() const { return indicatorOn_; }

    // Forgets every layer (the engine's reset): nothing is drawn, no layer is current.
    void clear();

private:
    Services services_;
    std::map<std::string, CMessageLayer> layers_;
    std::string currentName_;
    std::vector<std::string> nameStack_;
    CFontProperty defaultFont_;
    CRuby ruby_;
    std::map<std::string, CTextLayer::CTweenList> backlogTweens_;
    bool hidden_ = false;
    std::vector<std::string> hideNames_;
    std::vector<std::string> hiddenByMode_;
    CShownGlyph shownGlyph_;
    bool indicatorEnabled_ = false;
    bool indicatorOn_ = false;
    std::string indicatorLayer_;
};

}  // namespace velmira
