/*
 * Checks where the system folders point. Special folder numbers map to folders under HOME or to
 * those named in the XDG user-dirs file. The runtime folder is XDG_RUNTIME_DIR or a private
 * velmira-<uid> folder under TMPDIR. The executable path and the writable-directory check report
 * on the real file system. The fixture points HOME and TMPDIR into a temporary folder and unsets
 * the XDG variables.
 */
#include "platform/system_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/temp_dir.h"

namespace velmira {
namespace {

using test::CScopedEnv;
using test::CTempDir;

// HOME and the XDG variables pointed into a temporary folder for one test.
class SystemFoldersTest : public ::testing::Test {
protected:
    // dir_ is declared before the CScopedEnv members, so it exists when they read its path;
    // destruction runs backward, restoring the variables before the folder goes, and folders_ is
    // made last, after the environment is set.
    SystemFoldersTest()
        : home_("HOME", (dir_ / "home").c_str()),
          config_("XDG_CONFIG_HOME", nullptr),
          data_("XDG_DATA_HOME", nullptr),
          runtime_("XDG_RUNTIME_DIR", nullptr),
          tmp_("TMPDIR", dir_.path().c_str()) {
        dir_.mkdir("home");
    }

    std::string home() const { return dir_ / "home"; }

    CTempDir dir_;
    CScopedEnv home_, config_, data_, runtime_, tmp_;
    std::unique_ptr<ISystemFolders> folders_ = createSystemFolders();
};

TEST_F(SystemFoldersTest, SpecialFoldersFallBackToHomeFolders) {
    struct Case {
        int csidl;
        std::optional<std::string> folder;
    };
    // Numbers with no mapping, including negative and large ones, give nullopt.
    const std::vector<Case> cases = {
        {0, home() + "/Desktop"},
        {16, home() + "/Desktop"},
        {5, home() + "/Documents"},
        {26, home() + "/.local/share"},
        {28, home() + "/.local/share"},
        {35, home() + "/.local/share"},
        {40, home()},
        {36, std::nullopt},  // the Windows directory
        {37, std::nullopt},  // the system directory
        {2, std::nullopt},
        {-1, std::nullopt},
        {0x8000, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csidl);
        EXPECT_EQ(folders_->specialFolder(c.csidl), c.folder);
    }
    // Without XDG_DATA_HOME, the user data folder is HOME/.local/share.
    EXPECT_EQ(folders_->userDataFolder(), home() + "/.local/share");
}

TEST_F(SystemFoldersTest, SpecialFoldersFollowXdgSettings) {
    // The file is read from HOME/.config while XDG_CONFIG_HOME is unset; lines may be indented and
    // values are quoted.
    dir_.write("home/.config/user-dirs.dirs",
               "# written by xdg-user-dirs-update\n"
               "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
               "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n"
               "XDG_MUSIC_DIR=\"relative/music\"\n"
               "  XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n"
               "XDG_VIDEOS_DIR=\"$HOME\"\n");
    EXPECT_EQ(folders_->specialFolder(0), home() + "/Schreibtisch");
    // The trailing slash is stripped.
    EXPECT_EQ(folders_->specialFolder(5), "/srv/docs");
    EXPECT_EQ(folders_->specialFolder(13), home() + "/Music");  // relative: ignored
    // Backslash-escaped quotes inside the value are unescaped.
    EXPECT_EQ(folders_->specialFolder(39), home() + "/My \"Pics\"");
    EXPECT_EQ(folders_->specialFolder(14), home());

    {
        // XDG_CONFIG_HOME moves the file; a relative XDG_DATA_HOME is ignored.
        CScopedEnv config("XDG_CONFIG_HOME", (dir_ / "nowhere").c_str());
        CScopedEnv data("XDG_DATA_HOME", "relative/data");
        // A config folder without the file gives the HOME defaults again.
        EXPECT_EQ(folders_->specialFolder(0), home() + "/Desktop");
        EXPECT_EQ(folders_->specialFolder(26), home() + "/.local/share");
    }
    CScopedEnv data("XDG_DATA_HOME", "/var/data/");
    // An absolute XDG_DATA_HOME is used by both calls, without its trailing slash.
    EXPECT_EQ(folders_->specialFolder(26), "/var/data");
    EXPECT_EQ(folders_->userDataFolder(), "/var/data");
}

TEST_F(SystemFoldersTest, RuntimeFolderIsPrivate) {
    const std::string stand_in = dir_ / ("velmira-" + std::to_string(::geteuid()));
    {
        CScopedEnv runtime("XDG_RUNTIME_DIR", dir_.path().c_str());
        EXPECT_EQ(folders_->runtimeFolder(), dir_.path());
    }
    {
        CScopedEnv runtime("XDG_RUNTIME_DIR", (dir_ / "missing").c_str());
        // A runtime folder that does not exist falls back to velmira-<effective uid> under TMPDIR,
        // created with mode 0700.
        EXPECT_EQ(folders_->runtimeFolder(), stand_in);
    }
    struct stat st {};
    ASSERT_EQ(::lstat(stand_in.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A folder someone left open to others is closed again.
    ASSERT_EQ(::chmod(stand_in.c_str(), 0777), 0);
    EXPECT_EQ(folders_->runtimeFolder(), stand_in);
    ASSERT_EQ(::lstat(stand_in.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A symbolic link planted under the name is refused, even to a good folder.
    ASSERT_EQ(::rmdir(stand_in.c_str()), 0);
    dir_.mkdir("elsewhere");
    ASSERT_EQ(::symlink((dir_ / "elsewhere").c_str(), stand_in.c_str()), 0);
    // An empty string means no usable runtime folder.
    EXPECT_EQ(folders_->runtimeFolder(), "");
    ASSERT_EQ(::unlink(stand_in.c_str()), 0);

    // Only root can chown a folder to another user, so this case runs only as root.
    if (::geteuid() == 0) {
        // So is a folder that belongs to another user.
        ASSERT_EQ(::mkdir(stand_in.c_str(), 0700), 0);
        ASSERT_EQ(::chown(stand_in.c_str(), 12345, 12345), 0);
        EXPECT_EQ(folders_->runtimeFolder(), "");
    }
}

TEST_F(SystemFoldersTest, ExecutableAndWritableDirectories) {
    const std::string exe = folders_->executablePath();
    EXPECT_EQ(exe.front(), '/');
    EXPECT_NE(exe.find("velmira_platform_tests"), std::string::npos);

    // An ordinary file, which must not count as a directory.
    dir_.write("file");
    EXPECT_TRUE(folders_->isWritableDirectory(dir_.path()));
    EXPECT_FALSE(folders_->isWritableDirectory(dir_ / "file"));
    EXPECT_FALSE(folders_->isWritableDirectory(dir_ / "missing"));
    EXPECT_FALSE(folders_->isWritableDirectory(""));
    if (::geteuid() != 0) {  // root may write anywhere
        dir_.mkdir("readonly");
        ASSERT_EQ(::chmod((dir_ / "readonly").c_str(), 0500), 0);
        EXPECT_FALSE(folders_->isWritableDirectory(dir_ / "readonly"));
    }
}

}  // namespace
}  // namespace velmira
