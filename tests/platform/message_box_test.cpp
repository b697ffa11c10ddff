/*
 * Checks that messages fall back to stderr as "caption: text" and a newline, with the caption and
 * colon dropped when the caption is empty, for the stderr box and for the SDL box when no display
 * is usable.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include "platform/temp_dir.h"

namespace velmira {
namespace {

using test::CScopedEnv;

// Captures everything the box writes to stderr during one show call.
std::string shownOnStderr(IMessageBox& box, const std::string& caption, const std::string& text) {
    testing::internal::CaptureStderr();
    box.show(caption, text, MessageIcon::Error);
    return testing::internal::GetCapturedStderr();
}

TEST(MessageBoxTest, WithoutDisplayMessagesGoToStderr) {
    const auto headless = createStderrMessageBox();
    EXPECT_EQ(shownOnStderr(*headless, "起動エラー", "失敗しました。\n詳細"),
              "起動エラー: 失敗しました。\n詳細\n");
    EXPECT_EQ(shownOnStderr(*headless, "", "text only"), "text only\n");

    const auto sdl = createSdlMessageBox();
    {
        // An explicit dummy driver wins over a display server in the environment.
        CScopedEnv driver("SDL_VIDEODRIVER", "dummy");
        CScopedEnv display("DISPLAY", ":99");
        EXPECT_EQ(shownOnStderr(*sdl, "c", "t"), "c: t\n");
    }
    {
        // A nullptr value unsets the variable, leaving SDL no display to use.
        CScopedEnv driver("SDL_VIDEODRIVER", nullptr);
        CScopedEnv display("DISPLAY", nullptr);
        CScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
        EXPECT_EQ(shownOnStderr(*sdl, "", "t"), "t\n");
    }
}

}  // namespace
}  // namespace velmira
