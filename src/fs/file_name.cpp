/*
 * Splits a stored path on demand: each accessor finds the last separator with the charset-aware
 * findLastChar, takes the component after it and searches that component for its last '.' the same
 * way. Nothing is cached, so setSeparator changes every later result.
 */
#include "fs/file_name.h"

#include <utility>

namespace velmira {

CFileName::CFileName(std::string path, int charset, char separator)
    : path_(std::move(path)), charset_(charset), separator_(separator) {}

std::size_t CFileName::lastSeparator() const {
    return findLastChar(path_, separator_, charset_);
}

std::string CFileName::lastComponent() const {
    const std::size_t sep = lastSeparator();
    return sep == std::string::npos ? path_ : path_.substr(sep + 1);
}

std::string CFileName::directory() const {
    const std::size_t sep = lastSeparator();
    return sep == std::string::npos ? std::string() : path_.substr(0, sep);
}

std::string CFileName::directoryWithSeparator() const {
    std::string dir = directory();
    if (!dir.empty()) dir += separator_;
    return dir;
}

std::string CFileName::stem() const {
    std::string name = lastComponent();
    // Example: for a\b.tar.gz the last component is b.tar.gz and its last '.' comes before gz, so
    // stem() is b.tar and extension() is gz; a dot in a folder name is never seen because only the
    // last component is searched.
    const std::size_t dot = findLastChar(name, '.', charset_);
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

std::string CFileName::extension() const {
    const std::string name = lastComponent();
    const std::size_t dot = findLastChar(name, '.', charset_);
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string CFileName::pathWithoutExtension() const {
    return directoryWithSeparator() + stem();
}

}  // namespace velmira
