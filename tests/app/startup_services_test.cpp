/*
 * Runs startUp inside the test process with the platform swapped for test doubles: fake system
 * folders, a recording message box and a fake instance lock. Each test then checks the outcome,
 * the chosen pack path and the dynamic variables. SetUp wires the doubles into one
 * StartupServices. `services` owns the lock, and the fixture keeps a raw pointer to it so tests
 * can change its behaviour between calls.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "app/startup.h"
#include "fs/pack_path.h"
#include "platform/headless/fake_instance_lock.h"
#include "platform/headless/fake_system_folders.h"
#include "platform/headless/recording_message_box.h"
#include "run_velmira.h"
#include "value/dynamic_variables.h"

namespace velmira {
namespace {

// Start-up in this process, with the platform replaced by doubles.
class StartupServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saves the working directory so TearDown can return to it, so a directory change made
        // during start-up does not carry into later tests.
        ASSERT_NE(::getcwd(cwd_, sizeof cwd_), nullptr);
        // The dynamic variables live in a process-wide instance; clearing them keeps values from
        // an earlier test out of this test's assertions.
        CDynamicVariables::instance().clear();
        // Puts the executable inside the temporary folder, so lookups "beside the executable"
        // search `dir`.
        folders.executable = dir.path() + "/play";
        folders.writableDirectories.insert(dir.path());
        services.folders = &folders;
        services.messageBox = &messages;
        // The raw pointer is taken before the move hands ownership to `services`; it stays valid
        // as long as the fixture's `services` lives.
        auto lock = std::make_unique<CFakeInstanceLock>();
        this->lock = lock.get();
        services.instanceLock = std::move(lock);
    }
    void TearDown() override { ASSERT_EQ(::chdir(cwd_), 0); }

    test::TempDir dir;
    CFakeSystemFolders folders;
    CRecordingMessageBox messages;
    CFakeInstanceLock* lock = nullptr;
    StartupServices services;

private:
    char cwd_[PATH_MAX];
};

// Both play.pfs (named after the executable "play") and root.pfs exist; the expectation below
// shows play.pfs is chosen.
TEST_F(StartupServicesTest, WithoutGameLooksBesideTheExecutable) {
    dir.write("play.pfs", "");
    dir.write("root.pfs", "");
    dir.write("main.iet", "x\n");
    const StartupResult r = startUp(LauncherOptions{}, services);
    EXPECT_EQ(r.outcome, StartupOutcome::Run);
    EXPECT_EQ(packPath(), dir.path() + "/play.pfs");  // the executable's own archive wins
    EXPECT_EQ(CDynamicVariables::instance().getString("GameDataPath"), dir.path());
    EXPECT_EQ(CDynamicVariables::instance().getString("ApplicationPath"), dir.path() + "/play");
}

// A lock that fails to be made still gives Run; only a name already marked running in the fake
// gives QuietExit.
TEST_F(StartupServicesTest, ALockThatCannotBeMadeLetsTheGameRun) {
    dir.write("system.ini", "[WINDOWS]\nPREVENT_MULTIPLE_PROCESS=tale\n");
    dir.write("main.iet", "x\n");
    lock->fail = true;
    EXPECT_EQ(startUp(LauncherOptions{}, services).outcome, StartupOutcome::Run);
    lock->fail = false;
    lock->running.insert("tale");
    EXPECT_EQ(startUp(LauncherOptions{}, services).outcome, StartupOutcome::QuietExit);
}

// The folder is empty, so there is no boot scenario: start-up fails, the failure is published and
// exactly one error-icon message is recorded.
TEST_F(StartupServicesTest, BootFailureIsShownAsAnErrorMessage) {
    const StartupResult r = startUp(LauncherOptions{}, services);
    EXPECT_EQ(r.outcome, StartupOutcome::BootFailed);
    EXPECT_TRUE(r.published);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].caption, "起動エラー");
    EXPECT_EQ(messages.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(messages.messages[0].text.rfind("起動スクリプトの読み込みに失敗しました。", 0), 0u);
}

}  // namespace
}  // namespace velmira
