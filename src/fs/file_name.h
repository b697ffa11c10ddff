#pragma once

#include <string>

#include "common/charset.h"

namespace velmira {

// Splits one path into folder, stem and extension. The separator (a backslash unless
// changed) and the '.' are found at whole-character boundaries of the charset, so the trail
// byte of a two-byte character never splits a name.
class CFileName {
public:
    explicit CFileName(std::string path, int charset = processCharset(), char separator = '\\');

    const std::string& path() const { return path_; }
    char separator() const { return separator_; }
    void setSeparator(char separator) { separator_ = separator; }

    // Everything before the last separator; empty when there is none.
    std::string directory() const;
    // directory() followed by one separator; empty when directory() is empty.
    std::string directoryWithSeparator() const;
    // The last component cut before its last '.'; the whole component when it has no '.'.
    std::string stem() const;
    // The text after the last '.' of the last component; empty when there is no '.'.
    std::string extension() const;
    // directoryWithSeparator() followed by stem().
    std::string pathWithoutExtension() const;

private:
    std::size_t lastSeparator() const;
    std::string lastComponent() const;

    std::string path_;
    int charset_;
    char separator_;
};

}  // namespace velmira
