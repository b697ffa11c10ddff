#pragma once

#include <string>
#include <vector>

#include "fs/file.h"
#include "render/surface.h"

namespace velmira {

// Decodes one image file format into a surface.
//
// load() may run on the surface manager's loader thread and on the frame thread at the
// same time, so a loader's load() must not change shared state.
class IImageLoader {
public:
    virtual ~IImageLoader() = default;
    // Appends the file-name extensions this loader handles (without the dot), in the order
    // they are tried when a name is given without one.
    virtual void extensions(std::vector<std::string>& out) const = 0;
    // Decodes the whole of `file`, read from its current position, into `surface`, creating
    // it at the image's size and format. True on failure (not this format, or damaged).
    virtual bool load(ISurface& surface, CFile& file) = 0;
};

}  // namespace velmira
