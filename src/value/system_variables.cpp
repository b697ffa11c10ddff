/*
 * Publishes the fixed "s." system variables into a CVelmiraVariables store, along with the helpers
 * they draw on. One helper reformats the build time from the compiler's __DATE__ and __TIME__
 * strings; another takes the kernel's major.minor version from uname. formatBuildDate checks the
 * fixed "Mmm dd yyyy" and "hh:mm:ss" layouts and rebuilds them as "Www Mmm dd hh:mm:ss yyyy",
 * computing the weekday from the date.
 */
#include "value/system_variables.h"

#include <sys/utsname.h>

#include <array>
#include <cstdio>

#include "common/int32.h"
#include "value/copyright_text.h"
#include "value/velmira_variables.h"

namespace velmira {

namespace {

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the digits of s[from, from + count), allowing leading spaces; -1 when malformed.
int readNumber(std::string_view s, std::size_t from, std::size_t count) {
    int value = 0;
    bool any = false;
    for (std::size_t i = from; i < from + count; ++i) {
        // Spaces are skipped only before the first digit, which allows a space-padded day such as
        // " 5"; a space after a digit makes the field malformed.
        if (s[i] == ' ' && !any) continue;
        if (!isDigit(s[i])) return -1;
        value = value * 10 + (s[i] - '0');
        any = true;
    }
    return any ? value : -1;
}

// Day of the week of a Gregorian date, 0 = Sunday.
int weekday(int year, int month, int day) {
    static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as months of the previous year. For 1 Jan 2000 the year becomes
    // 1999: 1999 + 499 - 19 + 4 + 0 + 1 = 2484, and 2484 % 7 = 6, Saturday.
    if (month < 3) year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

}  // namespace

std::string formatBuildDate(std::string_view date, std::string_view time) {
    // Any layout other than an 11-byte date and an 8-byte time gives an empty string instead of a
    // wrong date.
    if (date.size() != 11 || time.size() != 8 || date[3] != ' ' || date[6] != ' ' ||
        time[2] != ':' || time[5] != ':')
        return {};
    int month = 0;
    while (month < 12 && kMonths[month] != date.substr(0, 3))
        ++month;
    const int day = readNumber(date, 4, 2);
    const int year = readNumber(date, 7, 4);
    // month is still 12 here only when no month name matched.
    if (month == 12 || day < 1 || day > 31 || year < 1) return {};
    for (std::size_t i : {0, 1, 3, 4, 6, 7})
        if (!isDigit(time[i])) return {};
    char text[32];
    // %.8s bounds the read because the time view has no guaranteed terminator, while the month and
    // weekday views point at string literals. "Jan  1 2000" with "12:34:56" becomes "Sat Jan  1
    // 12:34:56 2000".
    std::snprintf(text, sizeof text, "%s %s %2d %.8s %04d",
                  kWeekdays[weekday(year, month + 1, day)].data(), kMonths[month].data(), day,
                  time.data(), year);
    return text;
}

std::string buildDate() {
    return formatBuildDate(__DATE__, __TIME__);
}

std::string majorMinorVersion(std::string_view release) {
    std::size_t end = 0;
    const std::int32_t major = strtol32(release, &end, 10);
    // end 0 means no digits were read, and the first byte must also be a digit, so a release
    // starting with a sign or a space gives "0.0".
    if (end == 0 || release[0] < '0' || release[0] > '9') return "0.0";
    std::int32_t minor = 0;
    // minor is the number after the first dot and stays 0 when no dot follows the major number.
    if (end < release.size() && release[end] == '.') minor = strtol32(release.substr(end + 1));
    return int32ToString(major) + "." + int32ToString(minor);
}

std::string kernelVersion() {
    struct utsname name {};
    // A failing uname gives the same "0.0" as an unreadable release.
    if (uname(&name) != 0) return "0.0";
    return majorMinorVersion(name.release);
}

void setBuiltInSystemVariables(CVelmiraVariables& v, const std::string& dataPath,
                               const std::string& savePath, bool touchAvailable,
                               const std::string& osVersion) {
    v.setInt("s.engineversion", kEngineVersion);
    v.setString("s.builddate", buildDate());
    v.setInt("s.minimumsupportversion", kMinimumSupportVersion);
    v.setInt("s.savedataversion", kSaveDataVersion);
    v.setString("s.datapath", dataPath);
    v.setString("s.savepath", savePath);
    v.setString("s.copyright", copyrightText());
    v.setInt("s.status.automode", 0);
    v.setInt("s.status.commandskip", 0);
    v.setInt("s.status.controlskip", 0);
    v.setInt("s.status.alreadyread", 0);
    v.setInt("s.status.avoid", 0);
    // The OS version and touch flag come from the caller, and touch is stored as 1 or 0.
    v.setString("s.windowsversion", osVersion);
    v.setInt("s.windowstouch", touchAvailable ? 1 : 0);
    v.setInt("s.status.windowbutton", 0);
}

}  // namespace velmira
