// Feeds arbitrary bytes to the save-file loaders of a running engine, for all three kinds.
// The first byte picks the kind the loader expects (game save, global file, system file) and
// whether the rest is a whole file or a body that is first wrapped in a sound container, so
// that the record readers are reached without the fuzzer having to make a zlib stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "common/charset.h"
#include "engine/velmira.h"
#include "fs/game_folders.h"
#include "fs/memory.h"
#include "save/save_container.h"
#include "save/save_data.h"
#include "value/dynamic_variables.h"

namespace {

using namespace velmira;

CVelmira& engine() {
    static std::unique_ptr<CVelmira> instance = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmira-fuzz-save-XXXXXX").string();
        const std::string dir = ::mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
        setProcessCharset(kCharsetUtf8);
        CDynamicVariables& settings = CDynamicVariables::instance();
        settings.set("ini.Boot", std::string("main.iet"));
        settings.set("ini.NoSave", std::int32_t{1});
        settings.set("GameDataPath", dir);
        settings.set("SaveDataPath", dir);
        setSystemGameFolders(dir, dir);
        auto made = std::make_unique<CVelmira>(CVelmira::Services{});
        made->start(false);
        return made;
    }();
    return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char kinds[] = {save_container::kGameKind, save_container::kGlobalKind,
                                 save_container::kSystemKind};
    const char kind = kinds[data[0] % 3];
    const bool wrap = (data[0] & 0x80) != 0;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (wrap) bytes = encodeSaveContainer(kind, CMemory::copyOf(bytes.data(), bytes.size()), 1);
    std::string error;
    engine().saveData().loadBytes(bytes, kind, error);
    return 0;
}
