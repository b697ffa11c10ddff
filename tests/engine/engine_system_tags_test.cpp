// System tags that reach the file layer, the input and the window.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine_fixture.h"

namespace velmira::test {
namespace {

using engine_state::kClickWait;
using engine_state::kStopped;

// The copy creates the out subfolder. A missing source and a target outside the folder are each
// logged once, and neither stops the script, so "a" is still set.
TEST_F(EngineTest, FileTagCopiesIntoTheSaveFolderAndDeletes) {
    boot(
        "[file command=\"copy\" src=\"main.iet\" dst=\"out/copy.iet\"]"
        "[file command=\"copy\" src=\"missing.iet\" dst=\"x.iet\"]"
        "[file command=\"copy\" src=\"main.iet\" dst=\"../escape.iet\"]"
        "[var name=\"a\" data=\"$1\"][stop]");
    frame();
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/out/copy.iet"));
    EXPECT_EQ(logged("ファイルが見つかりません。"), 1);
    EXPECT_EQ(logged("書き込み先ファイルが作成できません。"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/../escape.iet"));
    EXPECT_EQ(var("a"), "1");

    boot("[file command=\"delete\" target=\"out/copy.iet\"][stop]");
    frame();
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/out/copy.iet"));
}

// Once role 0 is rebound to key 13, a left click no longer ends the [@], but a press and release
// of key 13 does.
TEST_F(EngineTest, KeyconfigRebindsTheDecideAction) {
    boot("[keyconfig role=\"0\" keys=\"13\"][@][var name=\"a\" data=\"1\"][stop]");
    frame();
    click();
    EXPECT_EQ(engine().state(), kClickWait);
    device.apply({InputEventType::KeyDown, 13, 0, 0, 0});
    frame();
    device.apply({InputEventType::KeyUp, 13, 0, 0, 0});
    frame();
    EXPECT_EQ(var("a"), "1");
    EXPECT_EQ(engine().state(), kStopped);
}

// [debug level="1"] comes after the first [debugprint], so "hello" is logged with its file and
// line while the level-2 "quiet" is not. The hide request only takes effect in the next frame.
TEST_F(EngineTest, CaptionDebugPrintAndHideRequest) {
    boot(
        "[caption data=\"My Game\"][debugprint level=\"1\" data=\"hello\"]"
        "[debug level=\"1\"][debugprint level=\"2\" data=\"quiet\"]"
        "[exec command=\"hide\"][var name=\"a\" data=\"1\"][stop]");
    frame();
    EXPECT_EQ(engine().caption(), "My Game");
    EXPECT_EQ(logged("main.iet(1): hello"), 1);
    EXPECT_EQ(logged("quiet"), 0);
    frame();  // the hide request opens the hide mode
    EXPECT_EQ(engine().state(), engine_state::kHidden);
    EXPECT_TRUE(engine().messageLayers().isHidden());
    click();  // action 4 ends it and the zero wait runs on
    EXPECT_FALSE(engine().messageLayers().isHidden());
    EXPECT_EQ(var("a"), "1");
}

}  // namespace
}  // namespace velmira::test
