// Feeds arbitrary bytes to the compiled scenario reader (with the header put in front when
// the input lacks it), then checks that what was read writes and reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/compiled_scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!velmira::isCompiledScenario(bytes)) bytes.insert(0, std::string("VSB\x01\0", 5));
    velmira::CScenario scenario;
    velmira::readCompiledScenario(bytes, scenario);
    velmira::CScenario again;
    if (velmira::readCompiledScenario(velmira::writeCompiledScenario(scenario), again))
        __builtin_trap();
    if (again.blocks.size() != scenario.blocks.size()) __builtin_trap();
    for (std::size_t i = 0; i < scenario.blocks.size(); ++i) {
        const auto& a = scenario.blocks[i];
        const auto& b = again.blocks[i];
        if (a.name != b.name || a.line != b.line || a.attributes != b.attributes) __builtin_trap();
    }
    if (again.labels != scenario.labels) __builtin_trap();
    return 0;
}
