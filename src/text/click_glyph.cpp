/*
 * Shows and hides a message layer's click-wait glyph. CGlyphInfo holds the line-end and page-end
 * settings that the `glyph` tag applies. CShownGlyph::show picks one of them, finds the layer at
 * that path under the root and remembers it; hide undoes what show did. A homing glyph is moved
 * out of the tree onto the end of the text and put back on hide, while a plain one is only made
 * visible and invisible. show does nothing while a glyph is shown, so hide or forget must come
 * between two shows.
 */
#include "text/click_glyph.h"

#include <cstdlib>

#include "display/velmira_layer.h"
#include "script/script_block.h"
#include "text/message_layers.h"

namespace velmira {

namespace {

float number(const CScriptBlock& tag, const char* key) {
    return static_cast<float>(std::atof(tag.attribute(key).c_str()));
}

}  // namespace

void CGlyphInfo::applyTag(const CScriptBlock& tag) {
    // Without `layer`, the line glyph is switched off and its name cleared; an absent left or top
    // keeps the earlier value.
    lineOn = tag.hasAttribute("layer");
    lineLayer = lineOn ? tag.attribute("layer") : std::string();
    if (tag.hasAttribute("left")) lineLeft = number(tag, "left");
    if (tag.hasAttribute("top")) lineTop = number(tag, "top");
    if (tag.hasAttribute("rplayer")) {
        pageOn = true;
        pageLayer = tag.attribute("rplayer");
        if (tag.hasAttribute("rpleft")) pageLeft = number(tag, "rpleft");
        if (tag.hasAttribute("rptop")) pageTop = number(tag, "rptop");
    } else {
        // Without `rplayer`, the page-end glyph copies the line glyph, including the left and top
        // just applied.
        pageOn = lineOn;
        pageLayer = lineLayer;
        pageLeft = lineLeft;
        pageTop = lineTop;
    }
    if (tag.hasAttribute("homing")) homing = tag.attribute("homing") != "0";
}

void CShownGlyph::show(CMessageLayer& layer, CVelmiraLayer& root, bool pageEnd) {
    if (glyph_) return;
    const CGlyphInfo& info = layer.glyph;
    std::string path;
    float left = 0, top = 0;
    // The page glyph is chosen by a non-empty name alone, without checking pageOn; the line glyph
    // needs both lineOn and a name.
    if (pageEnd && !info.pageLayer.empty()) {
        path = info.pageLayer;
        left = info.pageLeft;
        top = info.pageTop;
    } else if (info.lineOn && !info.lineLayer.empty()) {
        path = info.lineLayer;
        left = info.lineLeft;
        top = info.lineTop;
    } else {
        return;
    }
    std::shared_ptr<ILayer> glyph = root.child(path);
    if (!glyph) return;
    glyph_ = glyph;
    path_ = path;
    homing_ = info.homing;
    glyph->setVisible(true);
    if (!homing_) return;
    glyph->setLeft(left);
    glyph->setTop(top);
    // A homing glyph is removed from its path and attached at the text's line end. The text layer
    // is held weakly, so hide skips the detach once that layer is gone.
    root.setChildAtOnce(path, nullptr);
    layer.layer->attachAtLineEnd(glyph);
    textLayer_ = layer.layer;
}

void CShownGlyph::hide(CVelmiraLayer& root) {
    if (!glyph_) return;
    if (homing_) {
        glyph_->setVisible(false);
        if (const std::shared_ptr<ILayer> text = textLayer_.lock()) {
            if (auto* page = dynamic_cast<CTextLayer*>(text.get())) page->detachAttached();
        }
        root.setChildAtOnce(path_, glyph_);
    } else if (const std::shared_ptr<ILayer> standing = root.child(path_)) {
        standing->setVisible(false);
    }
    forget();
}

void CShownGlyph::forget() {
    glyph_.reset();
    path_.clear();
    homing_ = false;
    textLayer_.reset();
}

}  // namespace velmira
