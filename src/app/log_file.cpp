/*
 * Opens the log destination and writes each engine line converted to UTF-8, ended with a newline
 * and flushed.
 */
#include "app/log_file.h"

#include "common/charset.h"
#include "platform/text_codec.h"

namespace velmira {

CLogFile::~CLogFile() {
    if (owned_) std::fclose(file_);
}

bool CLogFile::open(const std::string& path) {
    // Standard error is used but not owned, so the destructor leaves it open.
    if (path == "-") {
        file_ = stderr;
        return false;
    }
    file_ = std::fopen(path.c_str(), "wb");
    owned_ = file_ != nullptr;
    return file_ == nullptr;
}

bool CLogFile::openRequested(const std::optional<std::string>& path) {
    // A missing path is not a failure and opens nothing.
    if (!path || !open(*path)) return false;
    std::fprintf(stderr, "velmira: cannot write the log to '%s'\n", path->c_str());
    return true;
}

void CLogFile::write(std::string_view line) {
    if (!file_) return;
    const std::string text = charsetToUtf8Lossy(line, processCharset());
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

}  // namespace velmira
