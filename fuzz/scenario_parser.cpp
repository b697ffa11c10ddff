// Feeds arbitrary bytes to the scenario parser. The first byte picks the charset and whether
// a tag.ini is present; the rest is the scenario text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/int32.h"
#include "script/scenario_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const auto tagTable = [] {
        auto ini = std::make_shared<velmira::CIni>();
        ini->read("[bg]\n0=file\n1=time\n[se]\n0=file\n");
        return ini;
    }();
    const int charset = data[0] % 3;
    const bool withTags = (data[0] & 0x04) != 0;
    // An exact-size copy, so that any read past the end is caught.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto parsed = velmira::parseScenario(text, charset, withTags ? tagTable : nullptr);
    // Every generated jump (line 0; parsed tags have a line of 1 or more) points inside the
    // file or just past its end.
    const auto count = static_cast<std::int32_t>(parsed.scenario.blocks.size());
    for (const auto& block : parsed.scenario.blocks) {
        if (block.name != velmira::kHiddenGotoTag || block.line != 0) continue;
        if (!block.hasAttribute(velmira::kHiddenIndexAttribute)) continue;
        const std::int32_t index = velmira::atoi32(block.attribute(velmira::kHiddenIndexAttribute));
        if (index < 0 || index > count) __builtin_trap();
    }
    return 0;
}
