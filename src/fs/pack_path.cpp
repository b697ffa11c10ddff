#include "fs/pack_path.h"

#include <mutex>

#include "common/charset.h"
#include "fs/pack_file.h"

namespace velmira {

namespace {

struct PackPath {
    std::mutex mutex;
    std::string path;
};

PackPath& packPathState() {
    static PackPath state;
    return state;
}

}  // namespace

std::string packPath() {
    PackPath& state = packPathState();
    const std::lock_guard lock(state.mutex);
    return state.path;
}

void setPackPath(std::string_view path) {
    PackPath& state = packPathState();
    const std::lock_guard lock(state.mutex);
    state.path = path;
    // The pack path names the root archive of the archive lookup.
    setRootArchiveName(path, kCharsetUtf8);
}

}  // namespace velmira
