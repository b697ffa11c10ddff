#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace velmira {

// Pixel formats of a surface.
enum : int {
    kSurfaceFormatMask = 0,    // 8-bit single channel (masks, rule images)
    kSurfaceFormatOpaque = 1,  // 32-bit 0xAARRGGBB, alpha byte unused (kept at 255)
    kSurfaceFormatAlpha = 2,   // 32-bit 0xAARRGGBB with straight (not premultiplied) alpha
};

// Bytes per pixel of a format: 1 for masks, 4 for the 32-bit formats, 0 for an invalid one.
int surfaceBytesPerPixel(int format);

// A rectangle of pixels. A 32-bit pixel is the little-endian value 0xAARRGGBB, so its bytes in
// memory are blue, green, red, alpha. Rows are top-down and `pitch` bytes apart.
class ISurface {
public:
    virtual ~ISurface() = default;
    // Frees any old pixels and allocates new ones; true on failure (invalid format or size).
    virtual bool create(int width, int height, int format, bool renderTarget) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int format() const = 0;
    virtual bool renderTarget() const = 0;
    // A texture may be allocated larger than its visible size.
    virtual int allocatedWidth() const = 0;
    virtual int allocatedHeight() const = 0;
    virtual int bytesPerPixel() const = 0;
    virtual int pitch() const = 0;
    virtual int byteSize() const = 0;
    // Must be called before touching pixels through row(); a no-op for memory surfaces.
    virtual void lock() = 0;
    // The first byte of row y (0 <= y < height), or nullptr without pixels.
    virtual std::uint8_t* row(int y) = 0;
    // The first byte of row `top`, for working on rows top..bottom-1 by stepping pitch() bytes
    // from one to the next; nullptr when the range is empty or leaves the surface. Asking for
    // the range once costs less than asking for each row, and tells the surface which rows
    // may change.
    virtual std::uint8_t* rows(int top, int bottom);
    // The pixel at (x, y) zero-extended (the byte for masks); -1 without pixels or outside.
    virtual std::int32_t pixel(int x, int y) const = 0;
    // Masks: every byte = the low byte of value. 32-bit formats: every pixel = value.
    virtual void fill(std::uint32_t value) = 0;
    // Every byte 0 (opaque surfaces keep their alpha bytes at 255).
    virtual void clear() = 0;
    // Repeats the last column and row into the allocated margin, for filtered textures.
    virtual void padEdges() = 0;
};

// A surface in main memory. Opaque surfaces always hold 255 in their unused alpha byte: create,
// fill and clear keep it so, so pixels can be handed on as straight-alpha data unchanged.
class CSurface : public ISurface {
public:
    CSurface() = default;
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;
    ~CSurface() override = default;

    bool create(int width, int height, int format, bool renderTarget) override;
    int width() const override { return width_; }
    int height() const override { return height_; }
    int format() const override { return format_; }
    bool renderTarget() const override { return renderTarget_; }
    int allocatedWidth() const override { return width_; }
    int allocatedHeight() const override { return height_; }
    int bytesPerPixel() const override;
    int pitch() const override;
    int byteSize() const override;
    void lock() override {}
    std::uint8_t* row(int y) override;
    std::uint8_t* rows(int top, int bottom) override;
    std::int32_t pixel(int x, int y) const override;
    void fill(std::uint32_t value) override;
    void clear() override;
    void padEdges() override {}

    // Read-only row access for sources.
    const std::uint8_t* row(int y) const;
    bool hasPixels() const { return size_ != 0; }

protected:
    // fill() for the rows top..bottom-1 only (clamped to the surface).
    void fillRows(int top, int bottom, std::uint32_t value);

private:
    // Allocated without initialisation and written once by create, so a decoder that fills
    // every pixel pays for one pass over the memory, not two.
    std::unique_ptr<std::uint8_t[]> pixels_;
    std::size_t size_ = 0;
    int width_ = 0;
    int height_ = 0;
    int format_ = kSurfaceFormatAlpha;
    bool renderTarget_ = false;
};

}  // namespace velmira
