#pragma once

#include <string_view>

#include "common/charset.h"

namespace velmira {

// The operations behind the scenario's file commands. Destinations are confined to the save
// folder (see resolveInSaveFolder).

enum class FileCommandError {
    None,
    SourceNotFound,         // the source cannot be opened
    DestinationNotCreated,  // the destination is refused or cannot be written
};

// The script error text of `error` (UTF-8); empty for None.
std::string_view fileCommandErrorText(FileCommandError error);

// Copies `src` (opened through CVelmiraPackFile, so archive entries and magic paths work) to
// `dst` inside `saveFolder`, the save folder as the system names it (see
// resolveInSaveFolder), creating missing folders. The copy replaces the destination
// atomically.
FileCommandError fileCopy(std::string_view src, std::string_view dst, std::string_view saveFolder,
                          int charset = processCharset());

// Deletes the plain file `target` inside `saveFolder` (a system path, as for fileCopy);
// refused paths and failures are silent.
void fileDelete(std::string_view target, std::string_view saveFolder,
                int charset = processCharset());

// Forgets every cached archive index and every name known to be missing, so the next open
// reads the archives again.
void clearArchiveCaches();

}  // namespace velmira
