#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace velmira {

// The native modules of `callnative`: shared libraries from the game's own folder, loaded
// once by bare name and kept until the program ends.
class CNativeModules {
public:
    CNativeModules() = default;
    CNativeModules(const CNativeModules&) = delete;
    CNativeModules& operator=(const CNativeModules&) = delete;

    // A bare module name: not empty, no '/', no '\', no "..".
    static bool isBareName(std::string_view name);

    // Calls `method(param)` of module `name` (UTF-8) in `folder`: `folder/name`, else
    // `folder/name.so`. The result is the returned text when the module also exports
    // `Delete` (called with the returned pointer after the copy), else empty. False with
    // `error` set when the name is refused; a module that does not load or has no such
    // export gives an empty result.
    bool call(const std::string& folder, const std::string& name, const std::string& method,
              const std::string& param, std::string& result, std::string& error);

private:
    void* load(const std::string& folder, const std::string& name);

    // Loaded modules by name; a module that failed to load is remembered as null.
    std::unordered_map<std::string, void*> modules_;
};

// True for an absolute http:// or https:// address (letter case of the scheme ignored) with
// no control characters or spaces.
bool isWebAddress(std::string_view url);

// Opens `url` (UTF-8) with SDL_OpenURL; true on failure.
bool openWebAddress(const std::string& url);

}  // namespace velmira
