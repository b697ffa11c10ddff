#pragma once

#include <memory>

#include "fs/file.h"

namespace velmira {

// Hands out new, closed file objects.
class CFileFactory {
public:
    virtual ~CFileFactory();
    // A new closed CFile.
    virtual std::shared_ptr<CFile> create();
};

// The factory the engine installs: every file it hands out reads plain files, archive
// entries and magic paths.
class CVelmiraPackFileFactory : public CFileFactory {
public:
    // A new closed CVelmiraPackFile.
    std::shared_ptr<CFile> create() override;
};

}  // namespace velmira
