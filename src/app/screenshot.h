#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace velmira {

class CStage;

// Writes the stage's frame, as the compositor last produced it and unscaled, to `path` (a
// path of the user's, in UTF-8) as an 8-bit RGB PNG. The file is replaced atomically. True on
// failure, with `error` saying why.
bool writeScreenshot(CStage& stage, const std::string& path, std::string& error);

// The --screenshot requests of a run: after each frame's draw the runner asks for those of
// that frame. A failed write is reported on stderr and makes the run's exit status 1.
class CScreenshotRequests {
public:
    explicit CScreenshotRequests(std::vector<LauncherOptions::Screenshot> requests)
        : requests_(std::move(requests)) {}
    void afterDraw(std::int64_t frame, CStage& stage);
    bool failed() const { return failed_; }

private:
    std::vector<LauncherOptions::Screenshot> requests_;
    bool failed_ = false;
};

}  // namespace velmira
