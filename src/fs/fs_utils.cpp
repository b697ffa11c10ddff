/*
 * Implements the file-system helpers on POSIX calls, turning each engine path into a system path
 * with toSystemPath just before the call. Writes run createParentFolders first; CAtomicFileWriter
 * then writes into a uniquely named temporary file next to the target and, on commit, flushes it
 * to the disk, closes it, renames it over the target and flushes the folder, so open, write and
 * commit come in that order and abort() or the destructor removes whatever is left. Reads go
 * through CVelmiraPackFile and so also see archive entries and magic paths.
 */
#include "fs/fs_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <string>

#include "fs/velmira_pack_file.h"
#include "platform/system_path.h"

namespace velmira {

namespace {

constexpr std::uint32_t kReadPiece = 1048576;

std::string withBackslashes(std::string_view path) {
    std::string out(path);
    // Slashes become backslashes so createParentFolders has only one separator to look for.
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

// Creates the folder named by the text before every whole-character backslash of `path`
// (already in backslash form), ignoring failures: most of them exist already.
void createParentFolders(const std::string& path, int charset) {
    for (std::size_t i = 0; i < path.size();) {
        // i > 0 skips a leading backslash, which would name an empty folder. Example: for
        // a\b\c.txt it creates a, then a\b; c.txt is never made a folder because no backslash
        // follows it.
        if (path[i] == '\\' && i > 0) {
            if (const auto folder = toSystemPath(std::string_view(path).substr(0, i), charset)) {
                ::mkdir(folder->c_str(), 0777);
            }
        }
        // Stepping by whole characters keeps a trail byte equal to a backslash from being taken as
        // a separator; the max with 1 makes the loop advance even when charLength gives 0.
        i += std::max<std::size_t>(1, charLength(path, i, charset));
    }
}

std::string parentOfSystemPath(const std::string& systemPath) {
    const std::size_t slash = systemPath.rfind('/');
    // A bare name lies in the current folder and a file directly under the root has / as its
    // parent; these are the folders that hold the temporary file and get flushed after the rename.
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return systemPath.substr(0, slash);
}

void syncFolder(const std::string& folder) {
    // Flushing the folder makes the renamed entry itself reach the disk; a folder that does not
    // open is skipped.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool setCurrentDirectory(std::string_view path, int charset) {
    const std::optional<std::string> systemPath = toSystemPath(path, charset);
    // True on failure, both when the path cannot be converted and when chdir fails.
    return !systemPath || ::chdir(systemPath->c_str()) != 0;
}

bool createFileWithDirectories(std::string_view path, std::FILE** out, int charset) {
    const std::string enginePath = withBackslashes(path);
    createParentFolders(enginePath, charset);
    const std::optional<std::string> systemPath = toSystemPath(enginePath, charset);
    if (!systemPath || systemPath->empty()) return true;
    std::FILE* f = std::fopen(systemPath->c_str(), "wb");
    if (!f) return true;
    // With out given, ownership of the open stream passes to the caller.
    if (out) {
        *out = f;
    } else {
        std::fclose(f);
    }
    return false;
}

void removeFile(std::string_view path, int charset) {
    if (const auto systemPath = toSystemPath(path, charset)) ::unlink(systemPath->c_str());
}

std::int64_t fileModificationTime(std::string_view path, std::tm* out, int charset) {
    // The time comes from fstat on a stream opened for reading, so the name is resolved as for any
    // read.
    std::FILE* f = openFileForRead(path, charset);
    if (!f) return 0;
    struct stat st {};
    const int statResult = ::fstat(::fileno(f), &st);
    std::fclose(f);
    if (statResult != 0) return 0;
    const std::time_t written = st.st_mtime;
    std::tm local{};
    if (!::localtime_r(&written, &local)) return 0;
    // Example: a file written at 09:00 local time in a zone nine hours ahead of UTC gives the
    // seconds for 09:00 UTC, nine hours more than its true UTC count.
    local.tm_isdst = 0;
    if (out) *out = local;
    // The local wall-clock time read as if it were UTC gives seconds since 1970 in local
    // time.
    return static_cast<std::int64_t>(::timegm(&local));
}

CAtomicFileWriter::~CAtomicFileWriter() {
    abort();
}

bool CAtomicFileWriter::open(std::string_view path, int charset) {
    // An earlier temporary file is dropped first, and failed_ is cleared so the writer can be
    // reused for a new destination.
    abort();
    failed_ = false;
    const std::string enginePath = withBackslashes(path);
    createParentFolders(enginePath, charset);
    const std::optional<std::string> systemPath = toSystemPath(enginePath, charset);
    // A path ending in / names a folder, which a file cannot be renamed onto.
    if (!systemPath || systemPath->empty() || systemPath->back() == '/') return true;
    struct stat st {};
    // Renaming over a folder would fail late or, for an empty folder, replace it.
    if (::stat(systemPath->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;

    // The counter is shared by every writer in the process and the process id separates processes,
    // so names seldom clash; O_EXCL still refuses a taken name, and up to 100 names are tried.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A short name of its own, so a destination name near the length limit still works.
        const std::string candidate = parentOfSystemPath(*systemPath) + "/.velmira-" +
                                      std::to_string(::getpid()) + "-" +
                                      std::to_string(counter.fetch_add(1)) + ".tmp";
        // O_EXCL never reuses an existing file; the mode follows the umask like fopen's.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            target_ = *systemPath;
            temporary_ = candidate;
            return false;
        }
        // Only a taken name is retried; any other error, such as a missing folder or no
        // permission, fails at once.
        if (errno != EEXIST) return true;
    }
    return true;
}

bool CAtomicFileWriter::write(const void* data, std::size_t count) {
    // Once a write has failed, every later write refuses and commit aborts, so a partial file is
    // never renamed into place.
    if (fd_ < 0 || failed_) return true;
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = ::write(fd_, p, count);
        if (n < 0) {
            // An interrupted write is retried and a short write goes on with the bytes not yet
            // written.
            if (errno == EINTR) continue;
            failed_ = true;
            return true;
        }
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return false;
}

bool CAtomicFileWriter::commit() {
    if (fd_ < 0 || failed_) {
        abort();
        return true;
    }
    // Both steps run even if the first fails, so the descriptor is always released; the rename is
    // tried only when both succeeded.
    const bool synced = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    // On any failure the temporary file is removed and the destination keeps its old content.
    if (!synced || !closed || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return true;
    }
    temporary_.clear();
    // The folder flush comes after the rename and its failure is not reported.
    syncFolder(parentOfSystemPath(target_));
    return false;
}

// A second call does nothing, because fd_ is set to -1 and temporary_ is cleared.
void CAtomicFileWriter::abort() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool writeFileAtomically(std::string_view path, std::string_view bytes, int charset) {
    CAtomicFileWriter writer;
    if (writer.open(path, charset)) return true;
    // Early returns leave removing the temporary file to the writer's destructor.
    if (writer.write(bytes.data(), bytes.size())) return true;
    return writer.commit();
}

bool isFileExists(std::string_view name, int charset) {
    CVelmiraPackFile file;
    file.setEncoding(charset);
    // open() returns true on failure, so its result is inverted.
    return !file.open(name);
}

std::optional<std::string> readWholeFile(std::string_view name) {
    CVelmiraPackFile file;
    if (file.open(name)) return std::nullopt;
    const std::int32_t size = file.size();
    if (size < 0) return std::nullopt;
    const auto wanted = static_cast<std::uint32_t>(size);
    // The buffer grows with the bytes really read, never with the size a header claims.
    std::string content;
    // Example: a claimed size of 3 MiB for 1.5 MiB of real bytes reads 1 MiB, then 0.5 MiB of a 1
    // MiB request, then 0 bytes, and the loop stops with 1.5 MiB; a size of 0 gives an empty
    // string.
    while (content.size() < wanted) {
        const std::uint32_t piece = std::min<std::uint32_t>(
            kReadPiece, wanted - static_cast<std::uint32_t>(content.size()));
        const std::size_t before = content.size();
        content.resize(before + piece);
        const std::uint32_t n = file.read(content.data() + before, piece);
        // Trimming back to the bytes really read leaves no zero-filled tail.
        content.resize(before + n);
        if (n == 0) break;
    }
    return content;
}

}  // namespace velmira
