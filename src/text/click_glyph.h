#pragma once

#include <memory>
#include <string>

namespace velmira {

class CScriptBlock;
class CVelmiraLayer;
class ILayer;
struct CMessageLayer;

// The click-wait glyph of one message layer: a layer of the display tree shown while the
// engine waits for a click, one for the end of a line and one for the end of a page.
struct CGlyphInfo {
    bool lineOn = false;
    std::string lineLayer;
    float lineLeft = 0, lineTop = 0;
    bool pageOn = false;
    std::string pageLayer;
    float pageLeft = 0, pageTop = 0;
    // Set: the glyph moves to the end of the text; clear: it is only made visible.
    bool homing = false;

    // Applies the `glyph` tag: `layer`, `left`, `top`, `rplayer`, `rpleft`, `rptop`, `homing`.
    void applyTag(const CScriptBlock& tag);
};

// The glyph on screen, remembered so that it can be put back.
class CShownGlyph {
public:
    // Shows the glyph of `layer` (`pageEnd`: the wait is followed by a page end) unless one is
    // already shown. Paths are looked up in `root`.
    void show(CMessageLayer& layer, CVelmiraLayer& root, bool pageEnd);
    // Hides the shown glyph: a homing one goes back to its place in the tree.
    void hide(CVelmiraLayer& root);
    bool shown() const { return static_cast<bool>(glyph_); }
    // Forgets the glyph without touching it (the layers went away).
    void forget();

private:
    std::shared_ptr<ILayer> glyph_;
    std::string path_;
    bool homing_ = false;
    std::weak_ptr<ILayer> textLayer_;
};

}  // namespace velmira
