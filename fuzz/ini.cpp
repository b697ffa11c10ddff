// Feeds arbitrary bytes to the INI reader in each charset mode, then reads every key back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    velmira::CIni ini;
    ini.charsetMode = data[0] % 3;
    ini.read(text);
    for (const auto& [section, keys] : ini.sections())
        for (const auto& [key, value] : keys)
            (void)ini.getInt(section, key, 0);
    return 0;
}
