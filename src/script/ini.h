#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace velmira {

// A small INI reader for `system.ini` and the scenario parser's `tag.ini`. Section and key
// names are byte strings compared bytewise, so they are case-sensitive.
class CIni {
public:
    using Keys = std::map<std::string, std::string>;
    using Sections = std::map<std::string, Keys>;

    CIni();
    virtual ~CIni() = default;

    // Parses `text` (up to its end or a NUL byte) into the sections, replacing what was
    // there. Never fails.
    void read(std::string_view text);

    std::string getString(const std::string& section, const std::string& key,
                          const std::string& fallback) const;
    // atoi of the stored value (an empty value reads as 0), `fallback` when missing.
    std::int32_t getInt(const std::string& section, const std::string& key,
                        std::int32_t fallback) const;
    bool getBool(const std::string& section, const std::string& key, bool fallback) const;

    const Sections& sections() const { return sections_; }

    // How multi-byte characters are recognised while reading (a process charset number);
    // starts as the process charset.
    int charsetMode;

private:
    const std::string* find(const std::string& section, const std::string& key) const;

    Sections sections_;
};

using CIniPtr = std::shared_ptr<CIni>;

// The process charset of a game whose `system.ini` sets CHARSET to `setting`: UTF-8 for
// exactly "UTF-8" (case-sensitive), Shift_JIS for anything else, the missing setting
// included.
int charsetOfSetting(std::string_view setting);

}  // namespace velmira
