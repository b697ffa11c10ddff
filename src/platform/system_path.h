#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace velmira {

// Paths inside the engine are byte strings in the process charset and may use the
// backslash separators of game data. These helpers turn them into the UTF-8 slash paths
// that system calls take.

// Backslash to slash at whole-character boundaries (a Shift_JIS trail byte may be 0x5C),
// then conversion to UTF-8. std::nullopt when the bytes are not valid in `charset`.
std::optional<std::string> toSystemPath(std::string_view path, int charset);

// An existing plain file (never a directory) for `systemPath`: the path itself when it
// exists, else the first match found by comparing each component case-insensitively
// (ASCII letters), since game data written on Windows ignores letter case. The directory
// listings this needs are cached while the directories stay unchanged, so a name that is
// nowhere costs the stat of the path and one stat per existing directory along it; files
// created since, by any process, are found at once.
std::optional<std::string> findPlainFile(const std::string& systemPath);

// Forgets the cached directory listings (they are checked on every use; this only frees
// them).
void clearDirectoryCache();

// Opens an engine path for reading in binary mode with the fallback above; nullptr when
// there is no such plain file. A directory is never opened.
std::FILE* openFileForRead(std::string_view path, int charset);

// The same lookup, giving a read-only descriptor (closed on exec); -1 when there is no such
// plain file.
int openDescriptorForRead(std::string_view path, int charset);

}  // namespace velmira
