#pragma once

#include <memory>

#include "render/surface.h"

namespace velmira {

// A rectangle of another surface, seen as a surface of its own without copying a pixel: its
// rows are the source's rows from the rectangle's corner on, at the source's pitch. Writing
// through the view writes the source. The view keeps its source alive; it cannot be made
// anew (create fails), and it is empty while its rectangle is not wholly inside the source.
class CSurfaceView : public ISurface {
public:
    CSurfaceView() = default;
    CSurfaceView(std::shared_ptr<ISurface> source, int left, int top, int width, int height) {
        reset(std::move(source), left, top, width, height);
    }

    // Shows another rectangle (of another source).
    void reset(std::shared_ptr<ISurface> source, int left, int top, int width, int height);
    const std::shared_ptr<ISurface>& source() const { return source_; }

    bool create(int width, int height, int format, bool renderTarget) override;
    int width() const override { return width_; }
    int height() const override { return height_; }
    int format() const override;
    bool renderTarget() const override { return false; }
    int allocatedWidth() const override { return width_; }
    int allocatedHeight() const override { return height_; }
    int bytesPerPixel() const override;
    int pitch() const override;
    int byteSize() const override { return pitch() * height_; }
    void lock() override;
    std::uint8_t* row(int y) override;
    std::uint8_t* rows(int top, int bottom) override;
    std::int32_t pixel(int x, int y) const override;
    void fill(std::uint32_t value) override;
    void clear() override;
    void padEdges() override {}

private:
    std::shared_ptr<ISurface> source_;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace velmira
