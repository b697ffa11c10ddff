/*
 * Implements the engine's tree node on top of CLayerSet. Image release on destruction goes through
 * the surface manager, with each distinct surface handed back once. Cloning keeps nodes of this
 * class and shares the attached video. The video is advanced on each draw, and the node keeps
 * reporting itself as changed while one is attached. Subtree listing builds dotted path keys.
 * Layer tag attributes are parsed into page properties. The node also holds a set of tween ids
 * that are stopped or finished in bulk, and a per-page saved draggable flag that suspension and
 * resumption share.
 */
#include "display/velmira_layer.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/int32.h"
#include "display/animation_layer.h"
#include "display/video_layer.h"
#include "render/surface_manager.h"
#include "script/script_block.h"

namespace velmira {

namespace {

// A decimal as the C library reads it (strtod): leading blanks skipped, the longest number
// prefix taken, 0 when there is none.
float decimal(const std::string& text) {
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

// The pieces of text between commas; "" gives one empty piece.
std::vector<std::string> splitCommas(const std::string& text) {
    // The loop always pushes the text after the last comma, so "1,,2" gives "1", "", "2" and "a,"
    // gives "a", "".
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

// There is one value per piece, with text that is no number read as 0: "10,abc,5" gives 10, 0, 5.
// The count is therefore the number of commas plus one, which the "clip" check relies on.
std::vector<float> decimals(const std::string& text) {
    std::vector<float> values;
    for (const std::string& piece : splitCommas(text))
        values.push_back(decimal(piece));
    return values;
}

// A switch: false only for exactly "0".
bool flag(const std::string& text) {
    // Any other text switches the flag on, "false" and "00" included.
    return text != "0";
}

}  // namespace

CVelmiraLayer::CVelmiraLayer(int encoding) : CLayerSet(encoding) {}

CVelmiraLayer::CVelmiraLayer(std::shared_ptr<IGraphicsRenderer> renderer, int encoding)
    : CLayerSet(std::move(renderer), encoding) {}

CVelmiraLayer::CVelmiraLayer(std::shared_ptr<ILayer> page, int encoding)
    : CLayerSet(std::move(page), encoding) {}

// Without a surface manager nothing was bound through this node, so nothing is handed back.
CVelmiraLayer::~CVelmiraLayer() {
    if (!surfaceManager_) return;
    // Both pages and the group mask may hold the same surface; collecting distinct pointers first
    // unbinds each one exactly once.
    std::vector<std::shared_ptr<ISurface>> held;
    const auto hold = [&held](std::shared_ptr<ISurface> surface) {
        if (surface && std::find(held.begin(), held.end(), surface) == held.end())
            held.push_back(std::move(surface));
    };
    for (const auto& page : pages_) {
        if (!page) continue;
        hold(page->surface());
        hold(page->mask());
    }
    hold(groupMask_);
    for (const auto& surface : held)
        surfaceManager_->unbind(surface);
    // Each frame of an animation bound its own images, once per frame layer.
    for (const auto& frame : animationFrameLayers(*this)) {
        if (auto surface = frame->surface()) surfaceManager_->unbind(surface);
        if (auto mask = frame->mask()) surfaceManager_->unbind(mask);
    }
}

// Groups created by CLayerSet, the clones of groups among them, are of this class and share the
// renderer and encoding. The surface manager is not passed on.
std::shared_ptr<CLayerSet> CVelmiraLayer::makeGroup() const {
    return std::make_shared<CVelmiraLayer>(renderer_, encoding_);
}

std::shared_ptr<IDisplayObject> CVelmiraLayer::clone(bool copyProperties) const {
    std::shared_ptr<CVelmiraLayer> copy;
    // A leaf clones only its front page and wraps that copy in a new leaf node.
    if (mode_ == kModeLeaf) {
        copy = std::make_shared<CVelmiraLayer>(
            std::dynamic_pointer_cast<ILayer>(front().clone(copyProperties)), encoding_);
    } else {
        // A group's clone is made by makeGroup, so it is of this class.
        copy = std::dynamic_pointer_cast<CVelmiraLayer>(CLayerSet::clone(copyProperties));
    }
    // The video belongs to the layer in both states of the tree: the copy shows the same
    // picture and drives the same decoder.
    if (copy) copy->attachedVideo_ = attachedVideo_;
    if (copy && copyProperties) {
        copy->groupAlpha_ = groupAlpha_;
        copy->singlePage_ = singlePage_;
    }
    return copy;
}

std::shared_ptr<ILayer> CVelmiraLayer::backPage() {
    // In single-page mode, tags that edit the back page change the visible page at once.
    if (singlePage_) return frontPage();
    return CLayerSet::backPage();
}

// ---- attached video ----

void CVelmiraLayer::draw(const CMatrix2D& parentMatrix, float parentAlpha) {
    if (attachedVideo_) {
        // The decoder refreshes the surface before the base draw, and the content mark keeps the
        // page from being drawn from a stale state.
        attachedVideo_->update();
        frontPage()->markChanged(kChangeContent);
    }
    CLayerSet::draw(parentMatrix, parentAlpha);
}

void CVelmiraLayer::drawBack(const CMatrix2D& parentMatrix, float parentAlpha) {
    if (attachedVideo_) {
        attachedVideo_->update();
        // The back page is checked for null before it is marked; the front page is not.
        if (pages_[backPage_]) pages_[backPage_]->markChanged(kChangeContent);
    }
    CLayerSet::drawBack(parentMatrix, parentAlpha);
}

bool CVelmiraLayer::anyChildChanged(bool back) const {
    // This stays true whenever a video is attached, even one that has stopped playing, so the node
    // is redrawn every frame.
    return attachedVideo_ != nullptr || CLayerSet::anyChildChanged(back);
}

bool CVelmiraLayer::attachedVideoStatus() const {
    return attachedVideo_ && attachedVideo_->isPlaying();
}

// ---- subtree listing ----

void CVelmiraLayer::collectSubtree(std::string_view path, SubtreeMap& out,
                                   const std::string& prefix) const {
    // Only group nodes are descended. Nodes of this class recurse with an empty path and the
    // extended prefix, while other sets are walked directly through their edit children.
    auto descend = [&out](const std::shared_ptr<ILayer>& node, const std::string& below) {
        const auto* set = dynamic_cast<const CLayerSet*>(node.get());
        if (!set || set->mode() != kModeGroup) return;
        if (const auto* own = dynamic_cast<const CVelmiraLayer*>(set)) {
            own->collectSubtree({}, out, below);
            return;
        }
        // A plain set among the engine's nodes: walk its edit state all the same.
        struct Walk {
            static void children(const CLayerSet& s, SubtreeMap& o, const std::string& p) {
                for (const auto& [name, child] : s.editChildMap()) {
                    o[p + name] = child;
                    const auto* g = dynamic_cast<const CLayerSet*>(child.get());
                    if (g && g->mode() == kModeGroup) children(*g, o, p + name + ".");
                }
            }
        };
        Walk::children(*set, out, below);
    };

    // With path "a" whose group holds "b", the keys are prefix+"a" and prefix+"a.b". An unknown
    // path leaves `out` untouched.
    if (!path.empty()) {
        std::shared_ptr<ILayer> found = child(path);
        if (!found) return;
        const std::string key = prefix + std::string(path);
        out[key] = found;
        descend(found, key + ".");
        return;
    }
    // Keys that are already in `out` are overwritten, not duplicated.
    for (const auto& [name, node] : editChildMap()) {
        out[prefix + name] = node;
        descend(node, prefix + name + ".");
    }
}

void CVelmiraLayer::collectSubtree(std::string_view path, SubtreeMap& out) const {
    collectSubtree(path, out, std::string());
}

// ---- properties from tags ----

void CVelmiraLayer::applyTagProperties(const CScriptBlock& tag) {
    if (const std::shared_ptr<ILayer> page = backPage()) applyLayerTagProperties(*page, tag);
}

// Worked values: alpha "128" gives 128/255, about 0.502, and xscale "150" gives 1.5. Neither value
// is clamped.
void applyLayerTagProperties(ILayer& page, const CScriptBlock& tag) {
    auto has = [&tag](const char* key) { return tag.hasAttribute(key); };
    auto text = [&tag](const char* key) -> const std::string& { return tag.attribute(key); };

    if (has("left")) page.setLeft(decimal(text("left")));
    if (has("top")) page.setTop(decimal(text("top")));
    if (has("alpha")) page.setAlpha(decimal(text("alpha")) / 255.0f);
    if (has("anchorx")) page.setAnchorX(decimal(text("anchorx")));
    if (has("anchory")) page.setAnchorY(decimal(text("anchory")));
    if (has("xscale")) page.setXScale(decimal(text("xscale")) / 100.0f);
    if (has("yscale")) page.setYScale(decimal(text("yscale")) / 100.0f);
    if (has("rotate")) page.setRotate(decimal(text("rotate")));
    if (has("reversex")) page.setReverseX(flag(text("reversex")));
    if (has("reversey")) page.setReverseY(flag(text("reversey")));
    if (has("clip")) {
        const std::vector<float> v = decimals(text("clip"));
        // Anything but exactly four numbers is ignored, so "0,0,640" changes nothing.
        if (v.size() == 4) page.setClipRect(TRectF(v[0], v[1], v[2], v[3]));
    }
    if (has("layermode")) {
        const std::string& mode = text("layermode");
        // A layermode outside these four names leaves the mode unchanged.
        if (mode == "normal") {
            page.setLayerMode(kLayerModeNormal);
        } else if (mode == "add") {
            page.setLayerMode(kLayerModeAdd);
        } else if (mode == "screen") {
            page.setLayerMode(kLayerModeScreen);
        } else if (mode == "multiply") {
            page.setLayerMode(kLayerModeMultiply);
        }
    }
    if (has("negative")) page.setNegative(flag(text("negative")));
    if (has("grayscale")) page.setGrayscale(flag(text("grayscale")));
    if (has("colormultiply"))
        page.setColorMultiply(static_cast<int>(strtoul32(text("colormultiply"), nullptr, 16)));
    if (has("shader")) page.setShader(text("shader"));
    if (has("visible")) page.setVisible(flag(text("visible")));
    if (has("shaderconstant")) {
        // Each listed name is looked up as an attribute of its own. For example,
        // shaderconstant="power,tint" with power="0.5" and tint="1,0,0" gives power=[0.5] and
        // tint=[1,0,0]. Names without an attribute are skipped, and the list is set even if it
        // ends up empty.
        CShaderConstants constants;
        for (const std::string& name : splitCommas(text("shaderconstant"))) {
            if (!tag.hasAttribute(name)) continue;
            constants.emplace_back(name, decimals(tag.attribute(name)));
        }
        page.setShaderConstants(constants);
    }
}

// ---- tweens ----

void CVelmiraLayer::stopTweens(ITweenRegistry* registry) {
    // The ids are taken out before the walk: a completion may add a tween to this layer (it
    // stays) or reach this set again.
    std::set<std::int32_t> ids;
    ids.swap(tweens_);
    // tweens_ is already empty here, so a missing registry still forgets every id.
    if (!registry) return;
    for (const std::int32_t id : ids)
        registry->stopTween(id);
}

// This mirrors stopTweens, but finishTween runs completions, which may add new ids to tweens_
// during the loop.
void CVelmiraLayer::finishTweens(ITweenRegistry* registry) {
    std::set<std::int32_t> ids;
    ids.swap(tweens_);
    if (!registry) return;
    for (const std::int32_t id : ids)
        registry->finishTween(id);
}

// ---- dragging suspension ----

void CVelmiraLayer::suspendDragging(bool suspend) {
    // Only children of this class are reached; other nodes in the group keep their dragging state.
    if (mode_ == kModeGroup) {
        for (const auto& [name, node] : editChildMap()) {
            if (auto* own = dynamic_cast<CVelmiraLayer*>(node.get())) own->suspendDragging(suspend);
        }
        return;
    }
    for (int i = 0; i < 2; ++i) {
        if (!pages_[i]) continue;
        if (suspend) {
            savedDraggable_[i] = pages_[i]->draggable();
            pages_[i]->setDraggable(false);
        } else if (savedDraggable_[i]) {
            pages_[i]->setDraggable(true);
        }
    }
}

}  // namespace velmira
