#pragma once

#include "app/command_line.h"

namespace velmira {

class IMessageBox;

// Runs the game without a window on a virtual clock: frames paced at 60 a second as if work
// took no time, scripted input applied at the start of each frame, the engine log written
// to --log, and the variables dumped at the end. Returns the exit status: 0 when the game
// ends or the frames run out, 1 when the boot fails, 2 for an unusable --input or --log.
int runHeadless(const LauncherOptions& options, IMessageBox& messageBox);

}  // namespace velmira
