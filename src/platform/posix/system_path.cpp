#include "platform/system_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "common/charset.h"
#include "platform/posix/directory_cache.h"
#include "platform/text_codec.h"

namespace velmira {

namespace {

bool isPlainFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> splitComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        parts.emplace_back(path.substr(start, slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

std::string join(const std::string& prefix, const std::string& component) {
    if (prefix.empty()) return component;
    if (prefix == "/") return prefix + component;
    return prefix + "/" + component;
}

// Depth-first search for a spelling of parts[index..] below `prefix`, where `prefix` is an
// existing directory (or the empty prefix of a relative path) and `prefixStat` its stat.
// The exact spelling is tried first, then the other spellings in byte order, so that the
// choice among several does not depend on the directory's storage order. The spellings come
// from the cached listing of `prefix`: a name it does not hold costs no further call.
std::optional<std::string> search(const std::vector<std::string>& parts, std::size_t index,
                                  const std::string& prefix, const struct stat& prefixStat) {
    const std::string& part = parts[index];
    const bool last = index + 1 == parts.size();
    auto tryCandidate = [&](const std::string& spelled) -> std::optional<std::string> {
        const std::string path = join(prefix, spelled);
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return std::nullopt;
        if (last) return S_ISREG(st.st_mode) ? std::optional<std::string>(path) : std::nullopt;
        if (!S_ISDIR(st.st_mode)) return std::nullopt;
        return search(parts, index + 1, path, st);
    };
    // Empty components (doubled slashes), "." and ".." have no other spelling.
    if (part.empty() || part == "." || part == "..") return tryCandidate(part);
    const std::optional<std::vector<std::string>> spellings =
        directorySpellings(prefix, prefixStat, part);
    // A directory that can be searched but not listed: only the exact spelling is known.
    if (!spellings) return tryCandidate(part);
    const bool hasExact = std::binary_search(spellings->begin(), spellings->end(), part);
    if (hasExact) {
        if (auto exact = tryCandidate(part)) return exact;
    }
    for (const std::string& variant : *spellings) {
        if (variant == part) continue;
        if (auto found = tryCandidate(variant)) return found;
    }
    return std::nullopt;
}

std::optional<std::string> searchFrom(const std::vector<std::string>& parts,
                                      const std::string& prefix) {
    struct stat st {};
    if (::stat(prefix.empty() ? "." : prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return search(parts, 0, prefix, st);
}

}  // namespace

std::optional<std::string> toSystemPath(std::string_view path, int charset) {
    // A NUL byte would silently cut the path short in every system call.
    if (path.find('\0') != std::string_view::npos) return std::nullopt;
    return charsetToUtf8(replaceChar(path, '\\', '/', charset), charset);
}

std::optional<std::string> findPlainFile(const std::string& systemPath) {
    if (systemPath.empty() || systemPath.find('\0') != std::string::npos) return std::nullopt;
    if (isPlainFile(systemPath)) return systemPath;
    if (systemPath.back() == '/') return std::nullopt;
    std::vector<std::string> parts = splitComponents(systemPath);
    if (systemPath.front() == '/') {
        // An absolute path: the root needs no case search.
        parts.erase(parts.begin());
        return searchFrom(parts, "/");
    }
    return searchFrom(parts, "");
}

std::FILE* openFileForRead(std::string_view path, int charset) {
    const std::optional<std::string> systemPath = toSystemPath(path, charset);
    if (!systemPath) return nullptr;
    const std::optional<std::string> found = findPlainFile(*systemPath);
    if (!found) return nullptr;
    std::FILE* f = std::fopen(found->c_str(), "rb");
    if (!f) return nullptr;
    // The file may have been replaced between the lookup and the open.
    struct stat st {};
    if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

int openDescriptorForRead(std::string_view path, int charset) {
    const std::optional<std::string> systemPath = toSystemPath(path, charset);
    if (!systemPath) return -1;
    const std::optional<std::string> found = findPlainFile(*systemPath);
    if (!found) return -1;
    const int fd = ::open(found->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    // The file may have been replaced between the lookup and the open.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace velmira
