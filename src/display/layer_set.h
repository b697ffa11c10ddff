#pragma once

#include "display/child_name_order.h"
#include "display/layer.h"

#include <map>
#include <string>
#include <string_view>

namespace velmira {

// A node of the display tree: either a group with children of its own, or a leaf that holds
// one concrete layer. Every node is double-buffered: the front page and the front child map
// are what is shown; the back page and the edit child map are what tags edit, and they
// become the front at commit. Until something is edited both indices name the same slot,
// so an edit cycle costs one page clone and one map copy per touched node.
class CLayerSet : public virtual ILayer {
public:
    using ChildMap = std::map<std::string, std::shared_ptr<ILayer>, CChildNameLess>;
    enum : int { kModeGroup = 0, kModeLeaf = 1 };

    // A group node, with a fresh property holder as its page; encoding is the charset
    // (common/charset.h) in which paths are split.
    explicit CLayerSet(int encoding);
    // A group node whose page and intermediate groups are made for `renderer` (its group
    // images are drawn through it, and its page reads the renderer's mouse source).
    CLayerSet(std::shared_ptr<IGraphicsRenderer> renderer, int encoding);
    // A leaf node around page.
    CLayerSet(std::shared_ptr<ILayer> page, int encoding);
    ~CLayerSet() override;
    CLayerSet(const CLayerSet&) = delete;
    CLayerSet& operator=(const CLayerSet&) = delete;

    // A new node of the same mode. For a leaf, the page is cloned (copyProperties passed on);
    // for a group, copyProperties copies the group's own properties and shares the children.
    std::shared_ptr<IDisplayObject> clone(bool copyProperties) const override;
    void update(const CMatrix2D& parentMatrix, float parentAlpha) override;
    void draw(const CMatrix2D& parentMatrix, float parentAlpha) override;

    float left() const override { return front().left(); }
    float top() const override { return front().top(); }
    float right() const override { return front().right(); }
    float bottom() const override { return front().bottom(); }
    float width() const override { return front().width(); }
    float height() const override { return front().height(); }
    float alpha() const override { return front().alpha(); }
    float anchorX() const override { return front().anchorX(); }
    float anchorY() const override { return front().anchorY(); }
    float xScale() const override { return front().xScale(); }
    float yScale() const override { return front().yScale(); }
    float rotate() const override { return front().rotate(); }
    bool reverseX() const override { return front().reverseX(); }
    bool reverseY() const override { return front().reverseY(); }
    bool visible() const override { return front().visible(); }
    int changes() const override { return front().changes(); }

    // Setters through the node reach both pages.
    void setLeft(float v) override;
    void setTop(float v) override;
    void setAlpha(float v) override;
    void setAnchorX(float v) override;
    void setAnchorY(float v) override;
    void setXScale(float v) override;
    void setYScale(float v) override;
    void setRotate(float v) override;
    void setReverseX(bool v) override;
    void setReverseY(bool v) override;
    void setVisible(bool v) override;
    void markChanged(int bits) override;

    void extendBounds(TRectF& rect, const CMatrix2D& matrix, bool skipOwnTransform) const override;
    void appendQuad(CQuadList& list, const CMatrix2D& matrix, bool skipOwnTransform) const override;
    void commitChanges() override;

    // A group drawn through its own image (intermediate rendering) offers that image, as last
    // drawn for the front state; otherwise the front page's surface.
    std::shared_ptr<ISurface> surface() const override;
    // A group's mask is its group mask.
    std::shared_ptr<ISurface> mask() const override;
    TRectF clipRect() const override { return front().clipRect(); }
    int layerMode() const override { return front().layerMode(); }
    int colorKey() const override { return front().colorKey(); }
    bool negative() const override { return front().negative(); }
    bool grayscale() const override { return front().grayscale(); }
    int colorMultiply() const override { return front().colorMultiply(); }
    std::string shader() const override { return front().shader(); }
    CShaderConstants shaderConstants() const override { return front().shaderConstants(); }
    CShaderTextures shaderTextures() const override { return front().shaderTextures(); }
    std::pair<int, int> maskTransition() const override { return front().maskTransition(); }
    int clickableThreshold() const override { return front().clickableThreshold(); }
    bool draggable() const override { return front().draggable(); }
    TRectF dragArea() const override { return front().dragArea(); }
    CLayerHandler eventHandler(int kind) const override { return front().eventHandler(kind); }
    bool eventEnabled(int kind) const override { return front().eventEnabled(kind); }

    void setSurface(std::shared_ptr<ISurface> surface) override;
    // On a group: sets the group mask.
    void setMask(std::shared_ptr<ISurface> mask) override;
    void setClipRect(const TRectF& rect) override;
    void setLayerMode(int mode) override;
    void setColorKey(int rgb) override;
    void setNegative(bool v) override;
    void setGrayscale(bool v) override;
    void setColorMultiply(int rgb) override;
    void setShader(const std::string& name) override;
    void setShaderConstants(const CShaderConstants& list) override;
    void setShaderTextures(const CShaderTextures& list) override;
    void setMaskTransition(int vague, int step) override;
    void setClickableThreshold(int threshold) override;
    void setDraggable(bool v) override;
    void setDragArea(const TRectF& rect) override;
    void setEventHandler(int kind, CLayerHandler handler) override;
    void setEventEnabled(int kind, bool enabled) override;
    void beginDrag() override;

    virtual void updateBack(const CMatrix2D& parentMatrix, float parentAlpha);
    virtual void drawBack(const CMatrix2D& parentMatrix, float parentAlpha);
    virtual int mode() const { return mode_; }
    virtual std::shared_ptr<ILayer> frontPage() const { return pages_[frontPage_]; }
    // The page that tags edit; made as a copy of the front page on first use in a cycle.
    virtual std::shared_ptr<ILayer> backPage();
    // The back page as it stands, without making one: the front page while they are in step.
    std::shared_ptr<ILayer> currentBackPage() const { return pages_[backPage_]; }
    // The node a dotted path names in the edit state, or empty.
    virtual std::shared_ptr<ILayer> child(std::string_view path) const;
    virtual const ChildMap& frontChildMap() const { return children_[frontChildren_]; }
    virtual const ChildMap& editChildMap() const { return children_[editChildren_]; }
    virtual bool anyChildChanged(bool back) const;
    virtual int encoding() const { return encoding_; }
    // Stores layer under the dotted path in the edit state, making missing groups on the
    // way; an empty layer deletes. A path through a leaf changes nothing.
    virtual void setChild(std::string_view path, std::shared_ptr<ILayer> layer);
    // The same, shown at once: the front child map changes too (a layer that moves between
    // the tree and a text layer must never be drawn in both places).
    void setChildAtOnce(std::string_view path, std::shared_ptr<ILayer> layer);
    virtual void setEncoding(int encoding) { encoding_ = encoding; }
    virtual void extendBoundsBack(TRectF& rect, const CMatrix2D& matrix, bool skipOwnTransform);
    virtual void appendQuadBack(CQuadList& list, const CMatrix2D& matrix, bool skipOwnTransform);
    // Makes the edited state the shown one, in this node and every node below it.
    virtual void commit();
    virtual void updateChildren(const CMatrix2D& matrix, float alpha);
    virtual void drawChildren(const CMatrix2D& matrix, float alpha);
    virtual void childrenBounds(TRectF& rect, const CMatrix2D& matrix) const;
    virtual void childrenQuads(CQuadList& list, const CMatrix2D& matrix) const;

    // Intermediate rendering: the children are painted into an off-screen image of the group,
    // redrawn only when something below changed, and the image is drawn in their place.
    virtual void setGroupRendering(bool on);
    bool groupRendering() const { return static_cast<bool>(groupTarget_); }
    // Surface format of the group image: 2 keeps its transparency, 1 makes it opaque.
    virtual void setGroupFormat(int format);
    int groupFormat() const { return groupFormat_; }
    const std::shared_ptr<IGraphicsRenderer>& renderer() const { return renderer_; }
    const std::shared_ptr<ILayer>& groupTarget() const { return groupTarget_; }
    const std::shared_ptr<ILayer>& groupTargetBack() const { return groupTargetBack_; }

    bool diverged() const { return frontPage_ != backPage_ || frontChildren_ != editChildren_; }

    // The page of a group: a layer holding the group's own properties, whose update and
    // draw visit the set's children in the group's coordinate space.
    class CPropertyHolder : public CLayer {
    public:
        explicit CPropertyHolder(CLayerSet* set) : set_(set) {}
        std::shared_ptr<IDisplayObject> clone(bool copyProperties) const override;
        void onUpdate(const CMatrix2D& worldMatrix, float alpha, int changes) override;
        void onDraw(const CMatrix2D& worldMatrix, float alpha, int changes) override;
        void extendBounds(TRectF& rect, const CMatrix2D& matrix,
                          bool skipOwnTransform) const override;
        void appendQuad(CQuadList& list, const CMatrix2D& matrix,
                        bool skipOwnTransform) const override;

    private:
        CLayerSet* set_;
    };

protected:
    // A new empty node of this node's class, used for intermediate groups of a path.
    virtual std::shared_ptr<CLayerSet> makeGroup() const;
    // Draws every child of the visited map, bottommost first.
    void drawVisitedChildren(const CMatrix2D& matrix, float alpha);
    // Repaints the group image when something below changed and draws it in the children's
    // place.
    void drawGroupImage(const CMatrix2D& matrix, float alpha);

    const ILayer& front() const { return *pages_[frontPage_]; }
    template <typename F>
    void forEachPage(F&& f) {
        f(*pages_[frontPage_]);
        if (backPage_ != frontPage_) f(*pages_[backPage_]);
    }
    ChildMap& visitedChildren() { return children_[drawingBack_ ? editChildren_ : frontChildren_]; }
    const ChildMap& visitedChildren() const {
        return children_[drawingBack_ ? editChildren_ : frontChildren_];
    }
    void makeEditMapPrivate();
    // Splits path at the first '.' that starts a character; rest is empty without one.
    bool splitPath(std::string_view path, std::string_view& head, std::string_view& rest) const;

    std::shared_ptr<IGraphicsRenderer> renderer_;
    int mode_;
    std::shared_ptr<ILayer> pages_[2];
    int frontPage_ = 0, backPage_ = 0;
    ChildMap children_[2];
    int frontChildren_ = 0, editChildren_ = 0;
    std::shared_ptr<ILayer> groupTarget_;
    std::shared_ptr<ILayer> groupTargetBack_;
    int groupFormat_ = kSurfaceFormatAlpha;
    std::shared_ptr<ISurface> groupMask_;
    int encoding_;
    int groupDirty_ = 0;
    bool drawingBack_ = false;
};

}  // namespace velmira
