#pragma once

#include <cstdint>
#include <vector>

#include "render/blend_scalar.h"
#include "render/surface.h"

namespace velmira {

// Blends all of `source` onto `target` with the source's top-left pixel at (left, top),
// clipped to the target. The source and target formats of `settings` are taken from the two
// surfaces (`masked` and the rest are kept). Mask sources, mask targets and surfaces without
// pixels draw nothing. The normal blend of an alpha source onto an opaque target takes the
// vector path, which gives the same bytes as the reference.
void blendSurface(ISurface& target, int left, int top, ISurface& source, CBlendSettings settings);

// Copy mode, for initialising an off-screen target with its bottom layer: the target is cleared
// first unless the source covers it completely, then the covered rectangle is copied byte for
// byte. Surfaces of different pixel sizes draw nothing.
void copySurface(ISurface& target, int left, int top, ISurface& source);

// The least and greatest value of every block of kWidth pixels of each row of an 8-bit mask,
// worked out once per mask, so that a blend whose mask values go through a ramp can pass over
// whole blocks that the ramp makes fully transparent or fully opaque.
class CMaskBlocks {
public:
    static constexpr int kWidth = 64;

    // Summarises `mask` (8-bit); anything else leaves the summary empty.
    void build(ISurface& mask);
    bool empty() const { return blocksPerRow_ == 0; }
    // Whether the summary was built from `mask` as it is now sized.
    bool describes(const ISurface& mask) const {
        return source_ == &mask && width_ == mask.width() && height_ == mask.height();
    }
    void clear() { *this = CMaskBlocks(); }
    std::uint8_t least(int y, int block) const { return least_[index(y, block)]; }
    std::uint8_t greatest(int y, int block) const { return greatest_[index(y, block)]; }

private:
    std::size_t index(int y, int block) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(blocksPerRow_) +
               static_cast<std::size_t>(block);
    }

    const ISurface* source_ = nullptr;
    int width_ = 0, height_ = 0, blocksPerRow_ = 0;
    std::vector<std::uint8_t> least_, greatest_;
};

// The ramp of a rule transition at (vague, step): what each rule value shows. 255 at or below
// step - vague, 0 from step + vague on, floor((step + vague - m) × 256 / (2 vague)) in single
// precision between (vague 0: 255 up to the step, 0 above it).
void ruleRamp(int vague, int step, std::uint8_t (&ramp)[256]);

// Blends `source` masked by `rule` (8-bit, of the source's size) through the rule ramp at
// (vague >= 0, step): every pixel's alpha (255 for an opaque source) becomes maskedAlpha(alpha,
// ramp[rule]). The pixels are those of blending a copy of the source made that way (format 2)
// with blendSurface and `masked` set, without making the copy or the ramped mask. With
// `blocks` (a summary of the rule), a normal-mode blend onto an opaque target passes over the
// blocks that the ramp makes transparent and takes the source pixels of those it makes opaque
// as they are.
void blendSurfaceThroughRuleRamp(ISurface& target, int left, int top, ISurface& source,
                                 ISurface& rule, int vague, int step, const CMaskBlocks* blocks,
                                 CBlendSettings settings);

}  // namespace velmira
