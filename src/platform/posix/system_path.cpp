#include "platform/system_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "common/charset.h"
#include "platform/text_codec.h"

namespace velmira {

namespace {

bool isPlainFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return true;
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

// The entries of `dir` whose names equal `name` ignoring ASCII case, in byte order so that
// the choice among several spellings does not depend on the directory's storage order.
std::vector<std::string> caseVariants(const std::string& dir, const std::string& name) {
    std::vector<std::string> found;
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.empty() ? "." : dir.c_str()), &::closedir);
    if (!d) return found;
    while (const dirent* e = ::readdir(d.get())) {
        const std::string_view entry(e->d_name);
        if (entry != name && equalsAsciiNoCase(entry, name)) found.emplace_back(entry);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string join(const std::string& prefix, const std::string& component) {
    if (prefix.empty()) return component;
    if (prefix == "/") return prefix + component;
    return prefix + "/" + component;
}

// Depth-first search for a spelling of parts[index..] below `prefix`, where `prefix` is an
// existing directory (or the empty prefix of a relative path).
std::optional<std::string> search(const std::vector<std::string>& parts, std::size_t index,
                                  const std::string& prefix) {
    const std::string& part = parts[index];
    const bool last = index + 1 == parts.size();
    auto tryCandidate = [&](const std::string& spelled) -> std::optional<std::string> {
        const std::string path = join(prefix, spelled);
        if (last) return isPlainFile(path) ? std::optional<std::string>(path) : std::nullopt;
        if (!isDirectory(path)) return std::nullopt;
        return search(parts, index + 1, path);
    };
    if (auto exact = tryCandidate(part)) return exact;
    // Empty components (doubled slashes), "." and ".." have no other spelling.
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    for (const std::string& variant : caseVariants(prefix, part)) {
        if (auto found = tryCandidate(variant)) return found;
    }
    return std::nullopt;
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
        return search(parts, 0, "/");
    }
    return search(parts, 0, "");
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

}  // namespace velmira
