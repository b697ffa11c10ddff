#pragma once

#include <memory>
#include <optional>
#include <string>

namespace velmira {

// Where the process and its data live, in UTF-8 absolute paths without a trailing slash.
class ISystemFolders {
public:
    virtual ~ISystemFolders() = default;
    // The running executable (from /proc/self/exe).
    virtual std::string executablePath() = 0;
    // The folder standing in for a Windows special folder (CSIDL number), from the XDG base
    // directories; std::nullopt when there is no sensible stand-in or it cannot be found.
    virtual std::optional<std::string> specialFolder(int csidl) = 0;
    // $XDG_DATA_HOME, else ~/.local/share.
    virtual std::string userDataFolder() = 0;
    // $XDG_RUNTIME_DIR, else a private folder of this user under the temporary folder.
    virtual std::string runtimeFolder() = 0;
    // True when `path` is a directory this process may create files in.
    virtual bool isWritableDirectory(const std::string& path) = 0;
};

std::unique_ptr<ISystemFolders> createSystemFolders();

}  // namespace velmira
