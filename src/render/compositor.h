#pragma once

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

}  // namespace velmira
