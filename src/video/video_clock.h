#pragma once

namespace velmira {

// How a video layer waits for the frame that is due. Exact (the headless runner): the display
// always waits until the decode thread has produced the frame for the current time, so a
// frame number always shows the same picture. Real time (default): the display waits at most
// a few milliseconds and otherwise keeps the previous picture for this frame, so a slow
// decode never stalls the frame loop for long.
void setExactVideoFrames(bool exact);
bool exactVideoFrames();

// The longest a real-time display waits for a due frame, in milliseconds.
inline constexpr int kRealTimeFrameWaitMs = 8;

}  // namespace velmira
