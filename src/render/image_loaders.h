#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fs/file_factory.h"
#include "render/image_loader.h"

namespace velmira {

// The ordered list of image loaders through which images are found by name and decoded.
// The engine registers PNG, then JPEG, then PSD; that order decides which file wins when a
// name is given without an extension.
class CImageLoaders : public IImageLoader {
public:
    // Files are opened through `fileFactory`; an empty one means the engine's own
    // (archives and magic paths).
    explicit CImageLoaders(std::shared_ptr<CFileFactory> fileFactory = {});
    ~CImageLoaders() override;

    // The registry itself names no extensions.
    void extensions(std::vector<std::string>& out) const override;
    // Tries every loader in list order on `file` (each from the file's start) until one
    // succeeds; true when none does.
    bool load(ISurface& surface, CFile& file) override;
    // Appends `loader` unless it is already listed; true for an empty loader.
    // Register loaders before the registry is shared with other threads.
    bool addLoader(std::shared_ptr<IImageLoader> loader);
    // Finds and decodes the image called `name`; true when it cannot be found or decoded.
    //  1. When `name` opens: first the loaders whose extensions contain the extension of
    //     `name` exactly (case matters), then every other loader, in list order.
    //  2. Otherwise: for each loader in list order and each of its extensions in order, the
    //     file `name`.extension, loaded by that loader.
    bool loadByName(ISurface& surface, std::string_view name);

    const std::vector<std::shared_ptr<IImageLoader>>& loaders() const { return loaders_; }
    const std::shared_ptr<CFileFactory>& fileFactory() const { return fileFactory_; }

private:
    std::shared_ptr<CFileFactory> fileFactory_;
    std::vector<std::shared_ptr<IImageLoader>> loaders_;
};

// The extension of a file name: the text after the last '.' of its last path component
// (components end at a backslash), stepping over multi-byte characters in `charset`; empty
// when there is no dot.
std::string imageNameExtension(std::string_view name, int charset);

}  // namespace velmira
