#pragma once

// Pre-rendered font files built by the tests: the magic, a table with one (offset, size)
// entry per code of the kind's ranges, and the glyph data of the codes given.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmira::test {

using RftRanges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

inline RftRanges rftRanges(const std::string& magic, bool utf8 = false) {
    const RftRanges shiftJis = {
        {0x21, 0x7E}, {0xA1, 0xDF}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
    if (magic == "rft0")
        return {{0x21, 0x7E}, {0xA1, 0xDF}, {0x8141, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
    if (magic == "rft3") {
        if (utf8) return {{0, 0}, {0x21, 0x7E}, {0x80, 0xD7FF}, {0xE000, 0xFFFF}};
        RftRanges r = {{0, 0}};
        r.insert(r.end(), shiftJis.begin(), shiftJis.end());
        return r;
    }
    return shiftJis;
}

inline void putU32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// `glyphs` maps codes to their data; an "rft3" file also gets its metadata as code 0 when
// `metadata` is given. Codes outside the ranges are left out.
inline std::string buildRft(const std::string& magic,
                            const std::map<std::uint32_t, std::string>& glyphs,
                            const std::string& metadata = {}, bool utf8 = false) {
    const RftRanges ranges = rftRanges(magic, utf8);
    std::size_t entries = 0;
    for (const auto& [first, last] : ranges)
        entries += last - first + 1;
    std::string file = magic + std::string(8 * entries, '\0');
    auto add = [&](std::uint32_t code, const std::string& data) {
        std::size_t index = 0;
        for (const auto& [first, last] : ranges) {
            if (code >= first && code <= last) {
                index += code - first;
                putU32(file, 4 + 8 * index, static_cast<std::uint32_t>(file.size()));
                putU32(file, 8 + 8 * index, static_cast<std::uint32_t>(data.size()));
                file += data;
                return;
            }
            index += last - first + 1;
        }
    };
    if (magic == "rft3" && !metadata.empty()) add(0, metadata);
    for (const auto& [code, data] : glyphs)
        add(code, data);
    return file;
}

}  // namespace velmira::test
