/*
 * Handles save files at the file level on POSIX. It resolves a save name inside the save folder,
 * reads a whole file under a size cap, writes atomically through writeFileAtomically, and removes
 * temporaries left behind by writers that no longer run. Reading reports a SaveFileRead value so
 * callers can log missing, unreadable and oversized files differently.
 */
#include "save/save_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/charset.h"
#include "common/int32.h"
#include "fs/fs_utils.h"
#include "fs/save_folder.h"

namespace velmira {

namespace {

// The temporary files of the atomic writer: ".velmira-PID-N.tmp".
constexpr std::string_view kTemporaryPrefix = ".velmira-";
constexpr std::string_view kTemporarySuffix = ".tmp";

}  // namespace

std::optional<std::string> saveFilePath(std::string_view saveFolder, std::string_view name) {
    // An empty name is refused before resolution.
    if (name.empty()) return std::nullopt;
    return resolveInSaveFolder(saveFolder, name, processCharset());
}

SaveFileRead readSaveFile(const std::string& path, std::string& bytes, std::size_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Only ENOENT counts as missing; a permission error or any other failure counts as unreadable.
    if (fd < 0) return errno == ENOENT ? SaveFileRead::kMissing : SaveFileRead::kUnreadable;
    struct stat st {};
    // Directories and other non-regular files are refused, and the size comes from the open
    // descriptor.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return SaveFileRead::kUnreadable;
    }
    // A file even one byte over `maxBytes` is refused before any buffer is allocated.
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return SaveFileRead::kTooLarge;
    }
    std::string content;
    content.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    // Reads repeat because read may return fewer bytes than asked. EINTR is retried, while end of
    // file or an error stops the loop.
    while (done < content.size()) {
        const ssize_t n = ::read(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // The content is trimmed to what was actually read and still reported as kRead.
    content.resize(done);
    bytes = std::move(content);
    return SaveFileRead::kRead;
}

bool writeSaveFile(const std::string& path, std::string_view bytes) {
    return writeFileAtomically(path, bytes, kCharsetUtf8);
}

void removeStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        // A name must be longer than the prefix and suffix together, so a PID part can exist.
        if (name.size() <= kTemporaryPrefix.size() + kTemporarySuffix.size() ||
            name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix ||
            name.substr(name.size() - kTemporarySuffix.size()) != kTemporarySuffix)
            continue;
        const std::string_view rest = name.substr(kTemporaryPrefix.size());
        const std::size_t dash = rest.find('-');
        // For ".velmira-123-4.tmp", rest is "123-4.tmp", the dash is at 3 and the PID text is
        // "123".
        if (dash == std::string_view::npos || dash == 0) continue;
        const std::string pidText(rest.substr(0, dash));
        const long pid = atoi32(pidText);
        // Whatever atoi32 returns, the entry is skipped unless the number prints back as exactly
        // the same text, so "0123" or "+5" never match. A file is removed only when kill reports
        // ESRCH; any other error counts the process as running.
        if (pid <= 0 || std::to_string(pid) != pidText) continue;
        // A process that still runs may be writing it right now.
        if (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace velmira
