/*
 * Carries out the scenario's file copy and delete, resolving each destination with
 * resolveInSaveFolder so it stays inside the save folder. fileCopy opens the source through
 * CVelmiraPackFile, streams it in 1 MiB pieces into a CAtomicFileWriter and commits only after the
 * whole source is read; any early return leaves the writer's destructor to remove its temporary
 * file. fileDelete ignores refusals and failures alike.
 */
#include "fs/file_command.h"

#include <optional>
#include <string>
#include <vector>

#include "fs/fs_utils.h"
#include "fs/pack_file.h"
#include "fs/save_folder.h"
#include "fs/velmira_pack_file.h"

namespace velmira {

namespace {
constexpr std::uint32_t kCopyPiece = 1048576;
}  // namespace

std::string_view fileCommandErrorText(FileCommandError error) {
    switch (error) {
        case FileCommandError::None:
            return {};
        case FileCommandError::SourceNotFound:
            return "ファイルが見つかりません。";
        case FileCommandError::DestinationNotCreated:
            return "書き込み先ファイルが作成できません。";
    }
    return {};
}

FileCommandError fileCopy(std::string_view src, std::string_view dst, std::string_view saveFolder,
                          int charset) {
    CVelmiraPackFile source;
    source.setEncoding(charset);
    // The charset must be set before open() so the source name is read in it; open() returns true
    // on failure.
    if (source.open(src)) return FileCommandError::SourceNotFound;

    const std::optional<std::string> destination = resolveInSaveFolder(saveFolder, dst, charset);
    if (!destination) return FileCommandError::DestinationNotCreated;
    CAtomicFileWriter writer;
    // The resolved destination is a UTF-8 system path, so it is passed with kCharsetUtf8 instead
    // of the script's charset.
    if (writer.open(*destination, kCharsetUtf8)) return FileCommandError::DestinationNotCreated;

    std::vector<char> piece(kCopyPiece);
    for (;;) {
        const std::uint32_t n = source.read(piece.data(), kCopyPiece);
        // A read of 0 bytes ends the loop, at the end of the source or when a read fails.
        if (n == 0) break;
        if (writer.write(piece.data(), n)) return FileCommandError::DestinationNotCreated;
    }
    source.close();
    // Only a successful commit makes the copy visible; on failure the destination keeps its old
    // content.
    if (writer.commit()) return FileCommandError::DestinationNotCreated;
    return FileCommandError::None;
}

void fileDelete(std::string_view target, std::string_view saveFolder, int charset) {
    if (const auto path = resolveInSaveFolder(saveFolder, target, charset)) {
        removeFile(*path, kCharsetUtf8);
    }
}

void clearArchiveCaches() {
    clearArchiveCache();
}

}  // namespace velmira
