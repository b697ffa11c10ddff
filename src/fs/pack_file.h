#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fs/file.h"

namespace velmira {

// A file object that reads plain files and, through the pack archive lookup, entries of
// archives. Names are normalised to backslash separators; a plain file always wins over an
// archive entry of the same name.
class CPackFile : public CFile {
public:
    // Where the bytes of the open file lie. For a plain file: no archive name, offset 0,
    // and the file's length.
    struct CFileInfo {
        std::string archiveName;
        std::int32_t dataOffset = 0;
        std::int32_t dataSize = 0;
    };

    std::shared_ptr<CFile> clone(bool copyState) override;
    // Opens `name` with every '/' turned into a backslash: as a plain file first, then
    // through the archive lookup. false on success; fileName() is then the normalised name.
    bool open(std::string_view name) override;
    int close() override;

    // The name of the archive holding the open entry; empty for a plain file.
    virtual std::string archiveName() const;

    const CFileInfo& currentEntry() const { return entry_; }

protected:
    void moveStateTo(CPackFile& target);

private:
    // Looks the normalised name up in the pack archives and opens the entry found; false
    // on success. `hasSeparator` tells whether the name has a whole-character backslash.
    // No archive is consulted yet, so every lookup fails.
    bool openArchiveEntry(const std::string& normalisedName, bool hasSeparator);

    CFileInfo entry_;
};

}  // namespace velmira
