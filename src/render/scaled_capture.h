#pragma once

#include <memory>

#include "render/surface.h"

namespace velmira {

class IGraphicsRenderer;

// The picture `takess` keeps: the whole frame as last drawn, letterbox bars included, and the
// stage's offset in the window at that moment.
class CScreenshot {
public:
    // Copies the renderer's current frame; (offsetX, offsetY) is the stage origin in it.
    void take(IGraphicsRenderer& renderer, float offsetX, float offsetY);
    // The stage part of the picture (the frame without the bars) scaled to width x height, as
    // scaledCapture below; empty before the first take.
    std::shared_ptr<ISurface> scaled(int width, int height) const;

    const std::shared_ptr<ISurface>& picture() const { return picture_; }
    float offsetX() const { return offsetX_; }
    float offsetY() const { return offsetY_; }

private:
    std::shared_ptr<ISurface> picture_;
    float offsetX_ = 0.0f;
    float offsetY_ = 0.0f;
};

// A new opaque (format 1) surface of width x height showing the stage part of a 32-bit
// `picture` taken with the stage at (offsetX, offsetY): the rectangle from (offsetX, offsetY)
// to (picture width - offsetX, picture height - offsetY), offsets rounded to whole pixels.
// The rectangle is clamped to the picture and keeps at least one pixel, so a cropped stage
// (side cut: negative offsets) gives the whole picture and nothing outside the picture is ever
// read. While the target is less than half the rectangle in either direction, the rectangle is
// first halved (ceil(w / 2) x ceil(h / 2)) into an intermediate surface; the last pass goes to
// the target. Every pass samples bilinearly in 16.16 fixed point with steps of
// source size x 65535 / target size, the right and lower neighbours clamped to the last column
// and row. Empty when the picture has no pixels, is not 32-bit, or a size is not positive or a
// surface cannot be made.
std::shared_ptr<ISurface> scaledCapture(ISurface& picture, float offsetX, float offsetY, int width,
                                        int height);

}  // namespace velmira
