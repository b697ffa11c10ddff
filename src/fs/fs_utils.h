#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "common/charset.h"

namespace velmira {

// File-system utilities. Paths are engine paths (bytes in `charset`, slash or
// backslash separators); each system call receives the UTF-8 slash path made by
// toSystemPath.

// Changes the process working directory; true on failure.
bool setCurrentDirectory(std::string_view path, int charset = processCharset());

// Creates or truncates the file `path` (mode "wb") after creating every missing folder
// along it; false on success. Slashes become backslashes first; each folder named by the
// text before a whole-character backslash is created, ignoring failure. On success the
// stream goes to `*out` when `out` is given (the caller closes it) and is closed otherwise.
bool createFileWithDirectories(std::string_view path, std::FILE** out = nullptr,
                               int charset = processCharset());

// Deletes a plain file (never a folder); failure is not reported.
void removeFile(std::string_view path, int charset = processCharset());

// The last-write time of the file in local time, as seconds since 1970 counted in local
// time; `out` (when given) receives the broken-down local time with the daylight flag 0.
// 0 when the file cannot be opened.
std::int64_t fileModificationTime(std::string_view path, std::tm* out = nullptr,
                                  int charset = processCharset());

// Replaces the file `path` with `bytes` so that readers see either the old or the whole new
// content: the bytes go to a temporary file in the same folder, are flushed to the disk and
// the temporary file is renamed over `path`. Missing folders are created as
// createFileWithDirectories does. true on failure, leaving no temporary file behind.
bool writeFileAtomically(std::string_view path, std::string_view bytes,
                         int charset = processCharset());

// The streaming form of writeFileAtomically, for content written in pieces. Nothing is
// visible at the destination until commit() succeeds; a writer destroyed without a
// successful commit removes its temporary file.
class CAtomicFileWriter {
public:
    CAtomicFileWriter() = default;
    ~CAtomicFileWriter();
    CAtomicFileWriter(const CAtomicFileWriter&) = delete;
    CAtomicFileWriter& operator=(const CAtomicFileWriter&) = delete;

    // Creates the folders and the temporary file for `path`; true on failure.
    bool open(std::string_view path, int charset = processCharset());
    // Appends bytes; true on failure (the writer then refuses to commit).
    bool write(const void* data, std::size_t count);
    // Flushes to the disk and renames the temporary file over the destination; true on
    // failure, in which case the destination is unchanged.
    bool commit();
    // Drops the temporary file; the destination is unchanged.
    void abort();

private:
    int fd_ = -1;
    bool failed_ = false;
    std::string target_;
    std::string temporary_;
};

// Reading through the file layer.
// True exactly when `name` (bytes in `charset`) opens on a new CVelmiraPackFile: plain
// files, archive entries and magic paths alike.
bool isFileExists(std::string_view name, int charset = processCharset());

// The whole content of `name` opened through CVelmiraPackFile; std::nullopt when it does not
// open or its size is unknown. Reads at most size() bytes and stops early when fewer are
// really there.
std::optional<std::string> readWholeFile(std::string_view name);

}  // namespace velmira
