// Handlers that move a waiting engine, queued tags around calls, the log's limits and
// secrets, and the tags that reach outside the engine (browser, native modules).

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/engine_log.h"
#include "engine/native_module.h"
#include "engine_fixture.h"

namespace velmira::test {
namespace {

using engine_state::kClickWait;
using engine_state::kRunning;
using engine_state::kStopped;
using engine_state::kWaiting;

// call="1" makes callHandler run the label as a subroutine instead of moving the caret there.
CScriptBlock record(const std::string& label, bool call) {
    CScriptBlock r("handler");
    r.setAttribute("label", label);
    if (call) r.setAttribute("call", "1");
    return r;
}

// callHandler returns false when the target is found. The engine is stopped at the first [stop],
// so the jump to *go runs in the next frame and ends at the second [stop].
TEST_F(EngineTest, AHandlerThatMovesAWaitingEngineResumesThere) {
    boot(
        "[stop]\n*go\n[var name=\"went\" data=\"$went+1\"][stop]\n"
        "*sub\n[var name=\"sub\" data=\"$sub+1\"][return]");
    frame();
    ASSERT_EQ(engine().state(), kStopped);
    EXPECT_FALSE(engine().callHandler(record("go", false)));
    frame();
    EXPECT_EQ(var("went"), "1");
    EXPECT_EQ(engine().state(), kStopped);

    // A call from a wait runs and then returns to the same wait.
    for (const char* wait : {"[@]", "[wait time=\"100000\"]"}) {
        SCOPED_TRACE(wait);
        boot(std::string(wait) +
             "[var name=\"after\" data=\"1\"][stop]\n*sub\n"
             "[var name=\"sub\" data=\"$sub+1\"][return]");
        frame();
        // The kind of wait is kept so the test can check that the subroutine returned to that same
        // wait.
        const std::int32_t waiting = engine().state();
        ASSERT_TRUE(waiting == kClickWait || waiting == kWaiting);
        EXPECT_FALSE(engine().callHandler(record("sub", true)));
        frame();
        EXPECT_EQ(var("sub"), "1");
        EXPECT_EQ(engine().state(), waiting);
        EXPECT_EQ(var("after"), "");
    }
    // A missing target moves nothing and leaves the wait alone.
    EXPECT_TRUE(engine().callHandler(record("missing", false)));
    EXPECT_EQ(engine().state(), kWaiting);
}

// The macro's own print "M" comes before the queued "Q", so a queued tag waits until the macro
// call it was queued behind has returned. setState(kRunning) is needed so the frame runs the queue
// out of the stopped state.
TEST_F(EngineTest, QueuedTagsRunOnceAndAfterTheCallTheyWereQueuedBefore) {
    write("macro.iet", "*greet\n[print data=\"M\"][return]");
    boot("[stop]");
    frame();
    engine().enqueueTag(CScriptBlock("greet"));
    engine().enqueueTag(CScriptBlock("print", "data", "Q", 0));
    engine().setState(kRunning);
    frame();
    EXPECT_THAT(printed(), ::testing::ElementsAre("M", "Q"));
    EXPECT_TRUE(engine().caret().queue.empty());
}

// The attributes password, token, Key, pass and header_value0 are masked, while header_key0 is
// shown. "tok-9)" is searched with the parenthesis because the first [var] may show tok-9 as
// written, but no evaluated result may. The expected line also shows the attributes sorted by
// name.
TEST_F(EngineTest, SecretsAreMaskedInTracesAndErrors) {
    boot(
        "[var name=\"t\" data=\"tok-9\"]"
        "[var name=\"x\" data=\"1\" password=\"hunter2\" token=\"$t\" Key=\"k1\"]"
        "[nosuch pass=\"p4ss\" header_value0=\"Bearer zz\" header_key0=\"Authorization\"][stop]");
    frame();
    for (const std::string& line : lines)
        for (const char* secret : {"hunter2", "tok-9)", "k1", "p4ss", "Bearer"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    EXPECT_EQ(logged("password=\"***\""), 1);
    EXPECT_EQ(logged("token=\"***\"(***)"), 1);
    EXPECT_EQ(logged("header_key0=\"Authorization\" header_value0=\"***\" pass=\"***\"] 未知"), 1);
}

// Under mode 2 and level 3, the level-2 lines gather in the pending debug text. 3000 lines of
// about 1005 bytes each exceed the cap, so the oldest whole lines are dropped.
TEST(EngineLog, PendingDebugTextIsCappedDroppingTheOldest) {
    CEngineLog log;
    log.setMode(2);
    log.setLevel(3);
    const std::string filler(1000, 'x');
    for (int i = 0; i < 3000; ++i)
        log.logf(2, "%d %s", i, filler.c_str());
    const std::string& pending = log.pendingDebugText();
    EXPECT_LE(pending.size(), CEngineLog::kMaxPendingDebugText);
    EXPECT_GT(pending.size(), CEngineLog::kMaxPendingDebugText / 2);
    // The newest line is kept whole, the oldest are gone, and the text starts with a line.
    EXPECT_EQ(pending.substr(pending.size() - 6), "xxxxx\n");
    EXPECT_NE(pending.find("\n2999 "), std::string::npos);
    EXPECT_EQ(pending.find("\n0 "), std::string::npos);
    EXPECT_NE(pending.substr(0, 2), "0 ");
    // A first character from 1 to 9 shows the text begins at the start of a line and not partway
    // through one.
    EXPECT_TRUE(pending.front() >= '1' && pending.front() <= '9');
}

// With the level at 2, the level-3 "trace" line is dropped and the level-2 "info" line passes.
// Mode 0 drops "off", but the override of 3 lets "forced" through. The context depth of 2 gives
// the four leading spaces.
TEST(EngineLog, LevelsModesAndOverride) {
    std::vector<std::string> lines;
    CEngineLog log;
    log.setSink([&](std::string_view line) { lines.emplace_back(line); });
    log.setContext([](std::size_t& depth, std::string& file) {
        depth = 2;
        file = "a.iet";
    });
    log.setMode(1);
    log.setLevel(2);
    log.log(3, "trace");
    log.log(2, "info");
    log.setMode(0);
    log.log(1, "off");
    log.setLevelOverride(3);
    log.log(3, "forced");
    EXPECT_THAT(lines, ::testing::ElementsAre("    info", "    forced"));
}

// The opener is set before the first frame, which is when the tags run. Of the seven tags, only
// the http and https addresses open, in either letter case. The file and javascript schemes, the
// embedded space, the leading option and the missing url are each logged, for 5 lines.
TEST_F(EngineTest, OpenBrowserOpensOnlyWebAddresses) {
    boot(
        "[openbrowser url=\"https://example.org/a?b=c\"][openbrowser url=\"HTTP://x.test\"]"
        "[openbrowser url=\"file:///etc/passwd\"][openbrowser url=\"javascript:alert(1)\"]"
        "[openbrowser url=\"http://a b\"][openbrowser url=\"-a http://x\"][openbrowser]"
        "[stop]");
    std::vector<std::string> opened;
    engine().setUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return false;
    });
    frame();
    EXPECT_THAT(opened, ::testing::ElementsAre("https://example.org/a?b=c", "HTTP://x.test"));
    EXPECT_EQ(logged("openbrowser opens only"), 5);
}

// Separators in either direction, dot names, absolute paths and the empty name are all rejected.
TEST(NativeModules, OnlyBareNamesAreAccepted) {
    for (const char* name : {"a/b", "..", "..x", "a\\b", "/lib/libc.so.6", ""})
        EXPECT_FALSE(CNativeModules::isBareName(name)) << name;
    EXPECT_TRUE(CNativeModules::isBareName("plugin.so"));
}

// The C library's getenv, linked into the game folder as a module: it returns text but has
// no Delete export, so the result is empty.
TEST_F(EngineTest, CallNativeLoadsFromTheGameFolderAndNeedsDelete) {
    // The function pointer is copied into a void* because dladdr takes a data address. dli_fname
    // then names the shared object that holds getenv, which is linked into the game folder as
    // native.so.
    Dl_info info{};
    auto* function = &::getenv;
    void* address = nullptr;
    std::memcpy(&address, &function, sizeof address);
    ASSERT_NE(::dladdr(address, &info), 0);
    std::filesystem::create_symlink(info.dli_fname, dir_ + "/native.so");
    ::setenv("VELMIRA_NATIVE_TEST", "value", 1);
    boot(
        "[var name=\"r\" data=\"old\"][var name=\"q\" data=\"old\"][var name=\"p\" data=\"old\"]"
        "[callnative module=\"native\" method=\"getenv\" param=\"VELMIRA_NATIVE_TEST\" "
        "result=\"r\"]"
        "[callnative module=\"../native\" method=\"getenv\" param=\"HOME\" result=\"q\"]"
        "[callnative module=\"missing\" method=\"getenv\" result=\"p\"][stop]");
    frame();
    EXPECT_EQ(var("r"), "");
    EXPECT_EQ(var("q"), "");
    EXPECT_EQ(var("p"), "");
    // All three results replace "old" with an empty string. Only the "../native" module is logged,
    // as not a bare file name.
    EXPECT_EQ(logged("bare file name"), 1);
}

}  // namespace
}  // namespace velmira::test
