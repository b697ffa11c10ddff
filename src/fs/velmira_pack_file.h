#pragma once

#include <memory>
#include <string_view>

#include "fs/pack_file.h"

namespace velmira {

// The engine's file object: a CPackFile that also resolves magic paths. A name beginning
// with ':' names an alias up to the first slash or backslash (":bg/a.png" opens the folder
// of "bg" followed by "/a.png"); ":", ":/..." and ":\..." and unknown aliases fail without
// trying anything else.
class CVelmiraPackFile : public CPackFile {
public:
    std::shared_ptr<CFile> clone(bool copyState) override;
    bool open(std::string_view name) override;
};

}  // namespace velmira
