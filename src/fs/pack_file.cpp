#include "fs/pack_file.h"

#include <algorithm>

#include "common/charset.h"

namespace velmira {

std::shared_ptr<CFile> CPackFile::clone(bool copyState) {
    auto copy = std::make_shared<CPackFile>();
    if (copyState) moveStateTo(*copy);
    return copy;
}

void CPackFile::moveStateTo(CPackFile& target) {
    CFile::moveStateTo(target);
    target.entry_ = std::move(entry_);
    entry_ = CFileInfo{};
}

bool CPackFile::open(std::string_view name) {
    std::string normalised(name);
    std::replace(normalised.begin(), normalised.end(), '/', '\\');
    const bool hasSeparator = findFirstChar(normalised, '\\', encoding()) != std::string::npos;

    if (!CFile::open(normalised)) {
        entry_ = CFileInfo{};
        entry_.dataSize = CFile::size();
        return false;
    }
    return openArchiveEntry(normalised, hasSeparator);
}

bool CPackFile::openArchiveEntry(const std::string& /*normalisedName*/, bool /*hasSeparator*/) {
    return true;
}

int CPackFile::close() {
    entry_ = CFileInfo{};
    return CFile::close();
}

std::string CPackFile::archiveName() const {
    return entry_.archiveName;
}

}  // namespace velmira
