#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmira {

// Where an installed face lives, as the system's font service found it.
struct CSystemFontMatch {
    std::string file;    // system path of the font file (UTF-8)
    int index = 0;       // the face's index inside the file
    std::string family;  // the family found, UTF-8
};

// The system's font service: the faces installed and the file that serves a face name.
// Names are UTF-8.
class ISystemFontFinder {
public:
    virtual ~ISystemFontFinder() = default;
    // Every name of every installed family (a family may have names in several languages).
    virtual std::vector<std::string> installedFamilies() = 0;
    // The face for `family`, as near the weight and slant asked as there is. With `substitute` the
    // family is not installed, and the service picks a face of its choice for it with Japanese
    // coverage. std::nullopt when there is none.
    virtual std::optional<CSystemFontMatch> match(const std::string& family, bool bold, bool italic,
                                                  bool substitute) = 0;
};

// The process's fontconfig service, made at the first call (loading its configuration takes
// a while) and shared.
std::shared_ptr<ISystemFontFinder> systemFontFinder();

}  // namespace velmira
