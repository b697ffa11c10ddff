// Pointer events of a layer: click, rollover, rollout and dragging, run from the update pass
// (topmost layer first), and the hover initialisation that keeps a layer from firing a
// rollover merely by appearing under the pointer.

#include "display/layer.h"

#include <algorithm>

namespace velmira {

namespace {

bool validKind(int kind) {
    return kind >= 0 && kind < ILayer::kEventCount;
}

// Calls a copy of the handler: a handler may replace or drop itself (or delete its layer from
// the tree), which must not destroy the function object while it runs.
void fire(const CLayerHandler& handler) {
    CLayerHandler call = handler;
    call();
}

const TPointF kNotDragging(-1, -1);

}  // namespace

void CLayer::setEventHandler(int kind, CLayerHandler handler) {
    if (!validKind(kind)) return;
    // A rollout handler installed on a layer that may already lie under the pointer starts
    // from the pointer's present state, so the layer does not fire a rollover merely by
    // having appeared there.
    if (kind == EVENT_ROLLOUT && visible() && !draggable_) {
        const bool any = std::any_of(std::begin(handlers_), std::end(handlers_),
                                     [](const CLayerHandler& h) { return static_cast<bool>(h); });
        if (!any) hovering_ = isMouseOver();
    }
    handlers_[kind] = std::move(handler);
}

void CLayer::setVisible(bool v) {
    // The same for a layer that appears: its hover state is taken before it shows.
    if (v && !visible_ && handlers_[EVENT_ROLLOUT] && surface_) hovering_ = isMouseOver();
    CDisplayObject::setVisible(v);
}

void CLayer::beginDrag() {
    if (!draggable_) return;
    if (handlers_[EVENT_DRAGIN] && enabled_[EVENT_DRAGIN]) fire(handlers_[EVENT_DRAGIN]);
    dragStartMouse_ = mouseSource_ ? mouseSource_->mousePositionF() : TPointF(0, 0);
    dragStartPosition_ = TPointF(left(), top());
}

void CLayer::onUpdate(const CMatrix2D&, float, int) {
    // Handlers run in between and may switch events or dragging, so each step asks afresh.
    auto live = [this](int kind) { return handlers_[kind] && enabled_[kind]; };
    if (!draggable_ && !live(EVENT_CLICK) && !live(EVENT_ROLLOVER) && !live(EVENT_ROLLOUT)) return;
    const bool over = isMouseOver();

    // Every layer under the pointer sees the click, the topmost first; whether the layers
    // below get it too is for the handlers to decide.
    if (live(EVENT_CLICK) && over && !draggable_ && mouseSource_ && mouseSource_->clickTriggered())
        fire(handlers_[EVENT_CLICK]);
    if (live(EVENT_ROLLOVER) && over && !hovering_) fire(handlers_[EVENT_ROLLOVER]);
    if (live(EVENT_ROLLOUT) && !over && hovering_) fire(handlers_[EVENT_ROLLOUT]);

    if (draggable_ && !(dragStartMouse_ == kNotDragging)) {
        const TPointF mouse = mouseSource_ ? mouseSource_->mousePositionF() : dragStartMouse_;
        float nx = dragStartPosition_.x() + (mouse.x() - dragStartMouse_.x());
        float ny = dragStartPosition_.y() + (mouse.y() - dragStartMouse_.y());
        if (dragArea_.left() != 0.0f || dragArea_.top() != 0.0f || dragArea_.right() != 0.0f ||
            dragArea_.bottom() != 0.0f) {
            ny = std::min(std::max(ny, dragArea_.top()), dragArea_.bottom());
            nx = std::min(std::max(nx, dragArea_.left()), dragArea_.right());
        }
        setLeft(nx);
        setTop(ny);
        // The world matrix of this frame may already have been computed in this pass, in
        // which case the position change is consumed with it: move the matrix along now, by
        // the position's offset in the parent's space, so this frame's hit tests and drawing
        // see the layer where it was dragged.
        worldMatrix_ = parentMatrix_;
        applyLocalTransform(worldMatrix_);
        inverseWorld_ = CMatrix2D::inverseOf(worldMatrix_);
        const bool held = mouseSource_ && mouseSource_->leftButtonDown();
        if (!held) {
            if (live(EVENT_DRAGOUT)) fire(handlers_[EVENT_DRAGOUT]);
            dragStartMouse_ = kNotDragging;
        } else if (live(EVENT_DRAG)) {
            fire(handlers_[EVENT_DRAG]);
        }
    } else if (draggable_ && over && mouseSource_ && mouseSource_->leftButtonPressed()) {
        beginDrag();
    }
    hovering_ = over;
}

}  // namespace velmira
