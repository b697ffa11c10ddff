/*
 * Stands in for the system folder queries with public fields that a test sets directly. Each query
 * returns its field as is, and a special folder is looked up in a map keyed by its CSIDL number.
 */
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/system_folders.h"

namespace velmira {

// Answers set by the test; a CSIDL number missing from `specialFolders` has no folder.
class CFakeSystemFolders : public ISystemFolders {
public:
    std::string executablePath() override { return executable; }
    std::optional<std::string> specialFolder(int csidl) override {
        const auto it = specialFolders.find(csidl);
        if (it == specialFolders.end()) return std::nullopt;
        return it->second;
    }
    std::string userDataFolder() override { return userData; }
    std::string runtimeFolder() override { return runtime; }
    bool isWritableDirectory(const std::string& path) override {
        // Matches the exact string with no normalizing, so "/tmp" and "/tmp/" are different
        // entries.
        return writableDirectories.count(path) != 0;
    }

    std::string executable = "/opt/game/velmira";
    std::map<int, std::string> specialFolders;
    std::string userData = "/home/player/.local/share";
    std::string runtime = "/run/user/1000";
    std::set<std::string> writableDirectories;
};

}  // namespace velmira
