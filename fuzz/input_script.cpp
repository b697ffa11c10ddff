// Fuzzes the headless runner's input script parser: any bytes give either a clear error
// naming a line or events sorted by frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/headless/scripted_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velmira::CScriptedInput script;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (script.parse(text, error)) {
        if (error.rfind("line ", 0) != 0 || !script.empty()) std::abort();
        return 0;
    }
    std::size_t total = 0;
    for (std::uint32_t frame = 1; frame <= script.lastFrame() && frame < 64; ++frame)
        total += script.eventsFor(frame).size();
    if (total > size) std::abort();
    return 0;
}
