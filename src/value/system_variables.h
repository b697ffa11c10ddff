#pragma once

#include <string>
#include <string_view>

namespace velmira {

class CVelmiraVariables;

inline constexpr int kEngineVersion = 2920;
inline constexpr int kMinimumSupportVersion = 1103;
inline constexpr int kSaveDataVersion = 1003;

// Sets the built-in "s." variables: the engine, support and save-data versions, the build
// time stamp, the data and save paths, the copyright text, the status switches (all 0),
// the operating system version ("major.minor") and whether touch input is available.
void setBuiltInSystemVariables(CVelmiraVariables& variables, const std::string& dataPath,
                               const std::string& savePath, bool touchAvailable,
                               const std::string& osVersion);

// The 24-character time stamp "Www Mmm dd hh:mm:ss yyyy" (day padded with a space) of a
// compiler date "Mmm dd yyyy" and time "hh:mm:ss"; empty when they are malformed.
std::string formatBuildDate(std::string_view date, std::string_view time);
// The time stamp of this build.
std::string buildDate();

// "major.minor" of a kernel release text such as "6.1.0-18-amd64" ("0.0" when it has no
// leading number).
std::string majorMinorVersion(std::string_view release);
// "major.minor" of the running kernel.
std::string kernelVersion();

}  // namespace velmira
