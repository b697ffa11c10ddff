#pragma once

#include <memory>

#include "app/command_line.h"

namespace velmira {

class CAudioSystem;
class CLogFile;
class CVelmira;
class ICursorControl;
class IInputDevice;
class IMessageBox;
class IWindow;

struct LaunchedEngine {
    std::unique_ptr<CVelmira> engine;  // always made, so its variables can still be dumped
    bool bootFailed = false;
};

// The engine as every runner makes it: its log to `logFile` at --log-level when --log was
// given, else `logFile` is opened on standard error for the console output of debug mode 1;
// input from `device`, drawing into `window`, then started on the boot scenario. A boot that
// fails has been shown as the boot-failure message. Sounds play through `audio`, which
// outlives the engine; without it the engine plays into a null output of its own.
LaunchedEngine launchEngine(const LauncherOptions& options, IMessageBox& messageBox,
                            IInputDevice& device, ICursorControl* cursor, CLogFile& logFile,
                            IWindow& window, CAudioSystem* audio = nullptr);

}  // namespace velmira
