/*
 * Hands out new closed file objects behind a CFile pointer: the base factory makes plain CFile
 * objects, the pack factory CVelmiraPackFile ones.
 */
#include "fs/file_factory.h"

#include "fs/velmira_pack_file.h"

namespace velmira {

CFileFactory::~CFileFactory() = default;

std::shared_ptr<CFile> CFileFactory::create() {
    return std::make_shared<CFile>();
}

std::shared_ptr<CFile> CVelmiraPackFileFactory::create() {
    return std::make_shared<CVelmiraPackFile>();
}

}  // namespace velmira
