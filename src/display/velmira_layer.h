#pragma once

#include "display/layer_set.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmira {

class CSurfaceManager;
class IVideoLayer;

class CScriptBlock;

// What a layer asks of the engine's tween registries when its tweens are cut short. The
// engine implements it over both of its registries; an id that names no running tween is
// ignored.
class ITweenRegistry {
public:
    virtual ~ITweenRegistry() = default;
    // Stops the tween where it stands.
    virtual void stopTween(std::int32_t id) = 0;
    // Jumps the tween to its end value and runs its completion.
    virtual void finishTween(std::int32_t id) = 0;
};

// The engine's tree node: every node of the display tree, the root included. Adds to the
// double-buffered set the resting opacity that engine fades return to, a single-page mode
// (tags edit what is on screen at once), the ids of the tweens running on the layer,
// dragging suspension, subtree listing and the property vocabulary of the layer tags.
class CVelmiraLayer : public CLayerSet {
public:
    using SubtreeMap = std::unordered_map<std::string, std::shared_ptr<ILayer>>;

    // The three node kinds of CLayerSet: a group, a group made for a renderer, a leaf.
    explicit CVelmiraLayer(int encoding);
    CVelmiraLayer(std::shared_ptr<IGraphicsRenderer> renderer, int encoding);
    CVelmiraLayer(std::shared_ptr<ILayer> page, int encoding);
    ~CVelmiraLayer() override;

    // A node of this class; with copyProperties the group alpha and the single-page mode are
    // copied too (the tween ids and saved dragging flags belong to the original).
    std::shared_ptr<IDisplayObject> clone(bool copyProperties) const override;
    // With singlePage, the front page itself.
    std::shared_ptr<ILayer> backPage() override;
    // With an attached video, the video produces its next frame first (and the page is
    // marked as changed in content), then the page is drawn.
    void draw(const CMatrix2D& parentMatrix, float parentAlpha) override;
    void drawBack(const CMatrix2D& parentMatrix, float parentAlpha) override;
    // Always true while a video is attached: its picture changes without any tag.
    bool anyChildChanged(bool back) const override;

    // The decoder that feeds this leaf's picture (a video layer); empty otherwise. Clones
    // share it.
    virtual std::shared_ptr<IVideoLayer> attachedVideo() const { return attachedVideo_; }
    void setAttachedVideo(std::shared_ptr<IVideoLayer> video) { attachedVideo_ = std::move(video); }
    // Whether the attached video still plays; false without one.
    virtual bool attachedVideoStatus() const;

    // Every node below the one path names, keyed by prefix + path relative to this node:
    // with a non-empty path that node (when it exists) and everything under it; with an
    // empty path every child of the edit state and everything under it.
    virtual void collectSubtree(std::string_view path, SubtreeMap& out,
                                const std::string& prefix) const;
    virtual void collectSubtree(std::string_view path, SubtreeMap& out) const;
    // Sets the properties a layer tag names on the back page: "left", "top", "alpha"
    // (0-255), "anchorx", "anchory", "xscale", "yscale" (percent), "rotate", "reversex",
    // "reversey", "clip" (x,y,w,h), "layermode", "negative", "grayscale", "colormultiply"
    // (hex RRGGBB), "shader", "visible" and "shaderconstant", in that order, each only when
    // present. Numbers read as the C library reads them: text that is no number is 0.
    virtual void applyTagProperties(const CScriptBlock& tag);
    virtual void addTween(std::int32_t id) { tweens_.insert(id); }
    // Stop (or finish) every tween registered on the layer through the registry and forget
    // them. The ids are taken out first, so a tween that a completion adds to the layer
    // meanwhile stays. Without a registry the ids are only forgotten.
    virtual void stopTweens(ITweenRegistry* registry = nullptr);
    virtual void finishTweens(ITweenRegistry* registry = nullptr);
    // true makes every leaf below (or this leaf) not draggable, remembering per page whether
    // it was; false makes draggable again the pages that were.
    virtual void suspendDragging(bool suspend);

    // The surface manager through which the node's images were bound. Destroying the node
    // then gives each distinct image it holds (the surfaces and masks of both pages, the group
    // mask) back once, so released images are cached or freed. Clones do not inherit it:
    // they share the images without holding a use of their own.
    void setSurfaceManager(std::shared_ptr<CSurfaceManager> manager) {
        surfaceManager_ = std::move(manager);
    }
    const std::shared_ptr<CSurfaceManager>& surfaceManager() const { return surfaceManager_; }

    float groupAlpha() const { return groupAlpha_; }
    void setGroupAlpha(float alpha) { groupAlpha_ = alpha; }
    bool singlePage() const { return singlePage_; }
    void setSinglePage(bool on) { singlePage_ = on; }
    const std::set<std::int32_t>& tweens() const { return tweens_; }

protected:
    std::shared_ptr<CLayerSet> makeGroup() const override;

private:
    std::shared_ptr<CSurfaceManager> surfaceManager_;
    float groupAlpha_ = 1.0f;
    bool singlePage_ = false;
    std::set<std::int32_t> tweens_;
    std::shared_ptr<IVideoLayer> attachedVideo_;
    bool savedDraggable_[2] = {false, false};
};

// The property vocabulary of applyTagProperties, applied to one layer (an animation frame).
void applyLayerTagProperties(ILayer& page, const CScriptBlock& tag);

}  // namespace velmira
