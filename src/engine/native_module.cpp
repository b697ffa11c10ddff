/*
 * Loads callnative modules from the game folder with dlopen and caches each handle by name,
 * failures included. A module's exported text function is called with a C string parameter. Its
 * result is copied only when the module also exports Delete to free it. Web addresses are checked
 * here, and SDL opens them.
 */
#include "engine/native_module.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstring>

namespace velmira {

namespace {

// dlsym's object pointer as a function pointer.
template <class Function>
Function symbol(void* handle, const char* name) {
    void* address = ::dlsym(handle, name);
    Function function = nullptr;
    // The assertion guarantees the two pointer kinds have the same size, so the memcpy copies the
    // whole address.
    static_assert(sizeof function == sizeof address);
    if (address) std::memcpy(&function, &address, sizeof function);
    return function;
}

}  // namespace

bool CNativeModules::isBareName(std::string_view name) {
    if (name.empty()) return false;
    if (name.find('/') != std::string_view::npos) return false;
    if (name.find('\\') != std::string_view::npos) return false;
    if (name.find("..") != std::string_view::npos) return false;
    // An embedded NUL would cut the path short at c_str, so it is refused too.
    if (name.find('\0') != std::string_view::npos) return false;
    return true;
}

void* CNativeModules::load(const std::string& folder, const std::string& name) {
    const auto it = modules_.find(name);
    // A cached null is returned as is, so a module that failed once is never retried.
    if (it != modules_.end()) return it->second;
    const std::string base = folder.empty() ? std::string(".") : folder;
    void* handle = ::dlopen((base + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL);
    // The exact name is tried first, then with ".so" appended. "audio" tries "folder/audio", then
    // "folder/audio.so".
    if (!handle) handle = ::dlopen((base + "/" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
    modules_.emplace(name, handle);
    return handle;
}

bool CNativeModules::call(const std::string& folder, const std::string& name,
                          const std::string& method, const std::string& param, std::string& result,
                          std::string& error) {
    result.clear();
    if (!isBareName(name)) {
        error = "callnative: the module must be a bare file name in the game folder";
        return false;
    }
    void* handle = load(folder, name);
    // A missing module or an empty method name is not an error. The call succeeds with an empty
    // result.
    if (!handle || method.empty()) return true;
    using Method = const char* (*)(const char*);
    using Delete = void (*)(const char*);
    auto function = symbol<Method>(handle, method.c_str());
    if (!function) return true;
    const char* returned = function(param.c_str());
    auto release = symbol<Delete>(handle, "Delete");
    // Without a Delete export the returned pointer is neither copied nor released, and the result
    // stays empty.
    if (release) {
        if (returned) result.assign(returned, std::strlen(returned));
        release(returned);
    }
    return true;
}

bool isWebAddress(std::string_view url) {
    auto startsWith = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    std::size_t rest;
    if (startsWith("http://"))
        rest = 7;
    else if (startsWith("https://"))
        rest = 8;
    else
        return false;
    if (url.size() == rest) return false;
    // The whole address is scanned, scheme included. Spaces, bytes below 0x20 and DEL fail, while
    // bytes of 0x80 and above pass, which keeps UTF-8 addresses.
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    return true;
}

bool openWebAddress(const std::string& url) {
    // SDL_OpenURL returns 0 on success, so this returns true only on failure.
    return SDL_OpenURL(url.c_str()) != 0;
}

}  // namespace velmira
