/*
 * Finds and decodes images through a list of IImageLoader objects tried in registration order,
 * each from the start of the file, stopping at the first success. loadByName tries the name as
 * given first, putting the loaders that claim its extension ahead of the rest. When that name does
 * not open, it instead appends each loader's extensions in turn and opens each resulting name.
 */
#include "render/image_loaders.h"

#include <algorithm>

#include "common/charset.h"

namespace velmira {

std::string imageNameExtension(std::string_view name, int charset) {
    const std::size_t separator = findLastChar(name, '\\', charset);
    // Example: "bg\\title.png" gives "png", "x.tar.gz" gives "gz", and "a.b\\title" gives an empty
    // string because only the last component is searched.
    const std::string_view last =
        separator == std::string_view::npos ? name : name.substr(separator + 1);
    const std::size_t dot = findLastChar(last, '.', charset);
    if (dot == std::string_view::npos) return {};
    return std::string(last.substr(dot + 1));
}

CImageLoaders::CImageLoaders(std::shared_ptr<CFileFactory> fileFactory)
    : fileFactory_(fileFactory ? std::move(fileFactory)
                               : std::make_shared<CVelmiraPackFileFactory>()) {}

CImageLoaders::~CImageLoaders() = default;

void CImageLoaders::extensions(std::vector<std::string>&) const {}

bool CImageLoaders::load(ISurface& surface, CFile& file) {
    for (const auto& loader : loaders_) {
        // A failed seek ends the search with failure rather than letting a loader start wherever
        // the previous one stopped.
        if (file.seek(0, 0) != 0) return true;
        if (!loader->load(surface, file)) return false;
    }
    return true;
}

bool CImageLoaders::addLoader(std::shared_ptr<IImageLoader> loader) {
    if (!loader) return true;
    // Loaders are compared by pointer, so two distinct objects of the same loader type are both
    // kept.
    if (std::find(loaders_.begin(), loaders_.end(), loader) == loaders_.end())
        loaders_.push_back(std::move(loader));
    return false;
}

bool CImageLoaders::loadByName(ISurface& surface, std::string_view name) {
    const std::shared_ptr<CFile> file = fileFactory_->create();
    if (!file) return true;
    // open returns false on success, so this branch handles a name that opened as given.
    if (!file->open(name)) {
        const std::string extension = imageNameExtension(name, file->encoding());
        // Loaders already tried for the extension are not tried again: decoding is
        // deterministic, so a second try would fail the same way.
        std::vector<bool> tried(loaders_.size(), false);
        if (!extension.empty()) {
            std::vector<std::string> names;
            for (std::size_t i = 0; i < loaders_.size(); ++i) {
                names.clear();
                loaders_[i]->extensions(names);
                if (std::find(names.begin(), names.end(), extension) == names.end()) continue;
                tried[i] = true;
                if (file->seek(0, 0) != 0) return true;
                if (!loaders_[i]->load(surface, *file)) return false;
            }
        }
        // The extension may lie about the content: let every loader look at it.
        for (std::size_t i = 0; i < loaders_.size(); ++i) {
            if (tried[i]) continue;
            if (file->seek(0, 0) != 0) return true;
            if (!loaders_[i]->load(surface, *file)) return false;
        }
        return true;
    }
    std::vector<std::string> names;
    std::string candidate;
    for (const auto& loader : loaders_) {
        names.clear();
        loader->extensions(names);
        for (const std::string& extension : names) {
            // Example: for "title" and a loader naming "jpg" then "jpeg", this tries "title.jpg"
            // and then "title.jpeg"; a file that opens but fails to decode moves on to the next
            // candidate.
            candidate.assign(name);
            candidate += '.';
            candidate += extension;
            // The same file object is reopened for each candidate; open returns true when that
            // name cannot be opened.
            if (file->open(candidate)) continue;
            if (!loader->load(surface, *file)) return false;
        }
    }
    return true;
}

}  // namespace velmira
