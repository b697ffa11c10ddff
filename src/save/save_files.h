#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmira {

// The system path of the save file `name` (a name from the scenario, in the process
// charset) inside `saveFolder`; std::nullopt when the name is empty or could lead outside
// the folder (an absolute path, a drive letter, an empty or ".." component).
std::optional<std::string> saveFilePath(std::string_view saveFolder, std::string_view name);

enum class SaveFileRead {
    kRead,
    kMissing,
    kUnreadable,
    kTooLarge,
};

// Reads the whole file at the system path `path` into `bytes`, refusing files larger than
// `maxBytes` before reading them.
SaveFileRead readSaveFile(const std::string& path, std::string& bytes, std::size_t maxBytes);

// Writes `bytes` to the system path `path` so that a reader sees either the old file whole or
// the new one whole, never a mix or a torn file: a temporary file in the same folder, flushed
// to the disk, renamed over the old one, and the folder flushed. True on failure; the old
// file is then untouched and no temporary file is left.
bool writeSaveFile(const std::string& path, std::string_view bytes);

// Removes the temporary files that writes of processes no longer running left in `folder`
// (a process killed between creating and renaming its temporary file).
void removeStaleTemporaries(const std::string& folder);

}  // namespace velmira
