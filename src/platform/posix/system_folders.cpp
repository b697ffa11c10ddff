#include "platform/system_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace velmira {

namespace {

// Windows special folders (CSIDL numbers) and what stands in for them here:
//
//   CSIDL                                   stand-in
//   0  desktop, 16 desktop directory,       XDG_DESKTOP_DIR from user-dirs.dirs, else ~/Desktop
//   25 common desktop directory
//   5  My Documents, 46 common documents    XDG_DOCUMENTS_DIR, else ~/Documents
//   13 My Music                             XDG_MUSIC_DIR, else ~/Music
//   14 My Videos                            XDG_VIDEOS_DIR, else ~/Videos
//   39 My Pictures                          XDG_PICTURES_DIR, else ~/Pictures
//   26 AppData, 28 Local AppData,           $XDG_DATA_HOME, else ~/.local/share
//   35 Common AppData
//   40 profile                              $HOME
//   anything else (36 Windows directory, 37 system directory, program folders, ...)
//                                           none: there is no writable place it could mean
//
// The common (all users) folders map to the user's own: a game that saves into them expects
// a writable place, and on Linux the shared ones are not.
enum class Kind { None, UserDir, Data, Home };

struct Mapping {
    Kind kind;
    const char* key;       // user-dirs.dirs key
    const char* fallback;  // below $HOME
};

Mapping mappingOf(int csidl) {
    switch (csidl) {
        case 0:
        case 16:
        case 25:
            return {Kind::UserDir, "XDG_DESKTOP_DIR", "Desktop"};
        case 5:
        case 46:
            return {Kind::UserDir, "XDG_DOCUMENTS_DIR", "Documents"};
        case 13:
            return {Kind::UserDir, "XDG_MUSIC_DIR", "Music"};
        case 14:
            return {Kind::UserDir, "XDG_VIDEOS_DIR", "Videos"};
        case 39:
            return {Kind::UserDir, "XDG_PICTURES_DIR", "Pictures"};
        case 26:
        case 28:
        case 35:
            return {Kind::Data, nullptr, nullptr};
        case 40:
            return {Kind::Home, nullptr, nullptr};
        default:
            return {Kind::None, nullptr, nullptr};
    }
}

std::string stripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// `base` + "/" + `rel`, without doubling the slash when `base` is the root.
std::string joinPath(const std::string& base, const std::string& rel) {
    return base == "/" ? base + rel : base + "/" + rel;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An absolute path from the environment, or empty (relative values are ignored, as the XDG
// base directory rules say).
std::string absoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v || v[0] != '/') return {};
    return stripTrailingSlashes(v);
}

std::string homeFolder() {
    std::string home = absoluteEnv("HOME");
    if (!home.empty()) return home;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result &&
        result->pw_dir && result->pw_dir[0] == '/')
        return stripTrailingSlashes(result->pw_dir);
    return {};
}

// The value of `key` in user-dirs.dirs: lines of the form KEY="$HOME/Folder" or
// KEY="/absolute/path", with shell backslash escapes. Empty when absent or malformed.
std::string userDir(const std::string& home, const char* key) {
    std::string config = absoluteEnv("XDG_CONFIG_HOME");
    if (config.empty()) {
        if (home.empty()) return {};
        config = joinPath(home, ".config");
    }
    std::ifstream in(config + "/user-dirs.dirs");
    const std::string prefix = std::string(key) + "=\"";
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) continue;
        start += prefix.size();
        std::string value;
        bool closed = false;
        for (std::size_t i = start; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        if (!closed) continue;
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            if (home.empty()) continue;
            value = value.size() == 5 ? home : joinPath(home, value.substr(6));
        } else if (value.empty() || value[0] != '/') {
            continue;
        }
        found = stripTrailingSlashes(value);  // a later line wins, as when the file is sourced
    }
    return found;
}

std::string dataHome() {
    std::string data = absoluteEnv("XDG_DATA_HOME");
    if (!data.empty()) return data;
    const std::string home = homeFolder();
    return home.empty() ? std::string() : joinPath(home, ".local/share");
}

// $TMPDIR/velmira-<uid> (or /tmp/...), created private to this user. Refused when it is a
// symbolic link, not a directory, or owned by someone else: anyone can create names in the
// temporary folder, so a prepared one must not be trusted.
std::string privateTempFolder() {
    std::string tmp = absoluteEnv("TMPDIR");
    if (tmp.empty()) tmp = "/tmp";
    const uid_t uid = ::geteuid();
    const std::string path = joinPath(tmp, "velmira-" + std::to_string(uid));
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    if (!S_ISDIR(st.st_mode) || st.st_uid != uid) return {};
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return {};
    return path;
}

class CPosixSystemFolders : public ISystemFolders {
public:
    std::string executablePath() override {
        std::vector<char> buf(4096);
        for (;;) {
            const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
            if (n < 0) return {};
            if (static_cast<std::size_t>(n) < buf.size())
                return std::string(buf.data(), static_cast<std::size_t>(n));
            buf.resize(buf.size() * 2);
        }
    }

    std::optional<std::string> specialFolder(int csidl) override {
        const Mapping m = mappingOf(csidl);
        std::string result;
        switch (m.kind) {
            case Kind::None:
                return std::nullopt;
            case Kind::Data:
                result = dataHome();
                break;
            case Kind::Home:
                result = homeFolder();
                break;
            case Kind::UserDir: {
                const std::string home = homeFolder();
                result = userDir(home, m.key);
                if (result.empty() && !home.empty()) result = joinPath(home, m.fallback);
                break;
            }
        }
        if (result.empty()) return std::nullopt;
        return result;
    }

    std::string userDataFolder() override { return dataHome(); }

    std::string runtimeFolder() override {
        // The session's runtime folder when it really exists, else a private stand-in.
        std::string runtime = absoluteEnv("XDG_RUNTIME_DIR");
        if (!runtime.empty() && isDirectory(runtime)) return runtime;
        return privateTempFolder();
    }

    bool isWritableDirectory(const std::string& path) override {
        if (path.empty() || !isDirectory(path)) return false;
        // Creating a file needs both write and search permission on the folder.
        return ::access(path.c_str(), W_OK | X_OK) == 0;
    }
};

}  // namespace

std::unique_ptr<ISystemFolders> createSystemFolders() {
    return std::make_unique<CPosixSystemFolders>();
}

}  // namespace velmira
