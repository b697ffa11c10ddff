#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace velmira {

// The --log destination: engine log lines (in the process charset) written as UTF-8 lines to
// a file or to standard error ("-"), flushed line by line so nothing is lost on a crash.
class CLogFile {
public:
    CLogFile() = default;
    ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // True on failure.
    bool open(const std::string& path);
    // Opens `path` when one was asked for; on failure says so on standard error and returns
    // true.
    bool openRequested(const std::optional<std::string>& path);
    void write(std::string_view line);

private:
    std::FILE* file_ = nullptr;
    bool owned_ = false;
};

}  // namespace velmira
