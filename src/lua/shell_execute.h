#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmira {

// The exit code reported for a process that is still running.
inline constexpr std::int32_t kStillRunning = 259;

// The program `file` names when it is a regular, executable file inside `gameFolder`
// (relative names are taken from the game folder; links are followed before the check).
std::optional<std::string> programInGameFolder(const std::string& file,
                                               const std::string& gameFolder);

// The option text split into arguments: blanks separate them, double quotes group.
std::vector<std::string> splitOptions(const std::string& options);

// Starts `program` with `arguments` (no shell) in `folder`. With `block` it waits and
// answers the exit code; otherwise kStillRunning. -1 when the program could not start.
std::int32_t runProgram(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& folder, bool block);

}  // namespace velmira
