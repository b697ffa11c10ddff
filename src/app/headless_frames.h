#pragma once

#include <cstdint>
#include <string>

namespace velmira {

// The frame length of the 60-per-second schedule, in milliseconds, for frame `n` (1-based):
// whole milliseconds that add up to exactly 1000 every 60 frames.
std::uint32_t frameLength(std::int64_t n);

// Runs `frames` frames on a virtual clock that moves only with the frame schedule.
void runHeadlessFrames(std::int32_t frames);

// `path` made absolute against the current working directory.
std::string absoluteFromHere(const std::string& path);

}  // namespace velmira
