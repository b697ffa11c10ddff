#pragma once

#include <cstdint>

#include "display/matrix_2d.h"
#include "render/surface.h"

namespace velmira {

// One resampling of a 32-bit source into a screen-space image: every pixel of the target
// rectangle is mapped back into the source and filled from there.
struct CResampleJob {
    ISurface* source = nullptr;  // format 1 or 2
    // Optional, of the source's size: 8-bit values, or the alpha bytes of a format-2 surface.
    // It multiplies the alpha of every output pixel by (mask + 1) >> 8.
    ISurface* mask = nullptr;
    // The part of the source that may be shown, in source pixels with exclusive ends.
    int visibleLeft = 0, visibleTop = 0, visibleRight = 0, visibleBottom = 0;
    // Maps a target position to a source position; pixel centres are at +0.5.
    CMatrix2D inverse;
    // The target rectangle: output pixel (0, 0) is target pixel (left, top).
    int left = 0, top = 0, width = 0, height = 0;
    // Bilinear filtering, used only when the mapping is not a pure translation.
    bool filter = true;
    // The value of pixels that map outside the visible part; its alpha should be 0.
    std::uint32_t outside = 0;
};

// Fills `out` with the job's target rectangle. Positions are stepped in 16.16 fixed point.
// Filtered positions with a neighbour to the right and below take the four-pixel weights of
// render/bilinear_filter.h; the others, and all positions of a pure translation, copy the
// nearest pixel.
//
// The output is format 2 when the source has alpha, when a mask applies, or when any output
// pixel maps outside the visible part (a rotated opaque image keeps transparent corners);
// otherwise it is format 1. Opaque sources always give alpha 255 inside the visible part.
// Returns true on failure (no source pixels, a source that is not 32-bit, an empty rectangle,
// or a failed create).
bool resampleSurface(const CResampleJob& job, ISurface& out);

// Whether resampleSurface would make the job's image as a plain copy of source rows (an
// unmasked source with alpha, moved by whole pixels, every target pixel on a visible one), and
// where the copied rectangle starts in the source. Such an image can be shown through a view
// of the source instead of a copy.
bool resampleCopyOrigin(const CResampleJob& job, int& x, int& y);

}  // namespace velmira
