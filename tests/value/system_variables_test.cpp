/*
 * Checks three things. First, the build timestamp is rewritten into a 24-character form that
 * starts with the weekday. Second, a kernel release string is cut down to major.minor. Third,
 * setBuiltInSystemVariables writes its fixed table of s. variables over any values already in the
 * store. The table fills in the data and save paths, the touch flag and a version string from its
 * arguments, and it can be called more than once.
 */
#include "value/system_variables.h"

#include <gtest/gtest.h>

#include <string>

#include "value/copyright_text.h"
#include "value/velmira_variables.h"

namespace velmira {
namespace {

TEST(SystemVariablesTest, BuildDateForm) {
    // The weekday is worked out from the date. Feb 29 2024 gives Thursday, so leap days are
    // accepted. Mar 1 2100 gives Monday, which is right only if 2100 is treated as a common year.
    EXPECT_EQ(formatBuildDate("Sep 25 2021", "06:39:27"), "Sat Sep 25 06:39:27 2021");
    EXPECT_EQ(formatBuildDate("Jan  1 2000", "00:00:00"), "Sat Jan  1 00:00:00 2000");
    EXPECT_EQ(formatBuildDate("Feb 29 2024", "23:59:59"), "Thu Feb 29 23:59:59 2024");
    EXPECT_EQ(formatBuildDate("Mar  1 2100", "12:00:00"), "Mon Mar  1 12:00:00 2100");
    EXPECT_EQ(formatBuildDate("Dec 31 1999", "12:00:00"), "Fri Dec 31 12:00:00 1999");
    // An unknown month name, or an hour written with one digit, gives an empty string rather than
    // a partial result.
    EXPECT_EQ(formatBuildDate("Foo 12 2020", "12:00:00"), "");
    EXPECT_EQ(formatBuildDate("Sep 25 2021", "6:39:27"), "");
    // The binary's own build date has the same 24 characters as "Sat Sep 25 06:39:27 2021".
    EXPECT_EQ(buildDate().size(), 24u);
}

TEST(SystemVariablesTest, KernelVersion) {
    EXPECT_EQ(majorMinorVersion("6.1.0-18-amd64"), "6.1");
    EXPECT_EQ(majorMinorVersion("5.15.0"), "5.15");
    // A missing minor number becomes 0. Text with no leading digits, or empty text, gives "0.0".
    EXPECT_EQ(majorMinorVersion("6"), "6.0");
    EXPECT_EQ(majorMinorVersion("linux"), "0.0");
    EXPECT_EQ(majorMinorVersion(""), "0.0");
    // The running kernel depends on the host, so the test only checks that it contains a dot.
    const std::string running = kernelVersion();
    EXPECT_NE(running.find('.'), std::string::npos);
}

TEST(SystemVariablesTest, BuiltInTable) {
    CVelmiraVariables vars;
    // The old value here shows that the built-ins overwrite what is already stored.
    vars.setString("s.engineversion", "1");  // an old value loaded from the system file
    setBuiltInSystemVariables(vars, "/games/demo", "/save/demo", true, "6.1");
    EXPECT_EQ(vars.getInt("s.engineversion"), 2920);
    EXPECT_EQ(vars.getInt("s.minimumsupportversion"), 1103);
    EXPECT_EQ(vars.getInt("s.savedataversion"), 1003);
    EXPECT_EQ(vars.getString("s.builddate"), buildDate());
    EXPECT_EQ(vars.getString("s.datapath"), "/games/demo");
    EXPECT_EQ(vars.getString("s.savepath"), "/save/demo");
    EXPECT_EQ(vars.getString("s.windowsversion"), "6.1");
    EXPECT_EQ(vars.getInt("s.windowstouch"), 1);
    for (const char* status : {"s.status.automode", "s.status.commandskip", "s.status.controlskip",
                               "s.status.alreadyread", "s.status.avoid", "s.status.windowbutton"}) {
        ASSERT_NE(vars.find(status), nullptr) << status;
        EXPECT_EQ(vars.getInt(status), 0) << status;
    }
    // Writing s. names never raises the changed-global flag.
    EXPECT_FALSE(vars.changedGlobal());

    const std::string copyright = vars.getString("s.copyright");
    EXPECT_EQ(copyright, copyrightText());
    // rfind with position 0 returning 0 is a starts-with test.
    EXPECT_EQ(copyright.rfind("Velmira ", 0), 0u);
    for (const char* library :
         {"FreeType", "libjpeg-turbo", "libpng", "zlib", "libogg", "libvorbis", "libtheora", "Lua",
          "LuaSocket", "SDL2", "FFmpeg", "Boost", "uchardet"})
        EXPECT_NE(copyright.find(std::string("\n**** ") + library + " ****\n"), std::string::npos)
            << library;

    // A second call with false overwrites the touch flag with 0.
    setBuiltInSystemVariables(vars, "", "", false, "5.4");
    EXPECT_EQ(vars.getInt("s.windowstouch"), 0);
}

}  // namespace
}  // namespace velmira
