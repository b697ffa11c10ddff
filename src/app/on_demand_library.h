// A shared library the velmira executable opens at the first call of one of its functions
// (the on-demand stubs of FFmpeg and libtheora), so a run that never calls it never maps it
// nor the libraries it pulls in.
#pragma once

#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <string>

namespace velmira {

class COnDemandLibrary {
public:
    explicit COnDemandLibrary(const char* soname) : soname_(soname) {}

    // Function `name` of the library, opening the library first; nullptr when either is
    // missing.
    template <typename F>
    F* symbol(const char* name) {
        void* const handle = open();
        if (handle == nullptr) return nullptr;
        void* const address = ::dlsym(handle, name);
        F* function = nullptr;
        static_assert(sizeof function == sizeof address);
        std::memcpy(&function, &address, sizeof function);
        return function;
    }

    // Why the library could not be opened (empty while it is open or was never asked for).
    const std::string& error() {
        open();
        return error_;
    }

private:
    void* open() {
        std::call_once(once_, [this] {
            handle_ = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
            if (handle_ == nullptr) {
                const char* why = ::dlerror();
                error_ = std::string(soname_) + " could not be loaded: " + (why ? why : "?");
            }
        });
        return handle_;
    }

    const char* soname_;
    std::once_flag once_;
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace velmira
