/*
 * Checks the translation from SDL input to the integer key codes the input layer uses. Scancodes,
 * keycodes and mouse buttons each go through their own function, and anything with no mapping
 * comes out as 0.
 */
#include "platform/sdl/sdl_key_codes.h"

#include <SDL_mouse.h>
#include <gtest/gtest.h>

namespace velmira {
namespace {

TEST(SdlKeyCodes, MapToVirtualKeys) {
    struct Case {
        SDL_Scancode scancode;
        std::int32_t vk;
    };
    // Both Return and keypad Enter map to 13. SDL_SCANCODE_UNKNOWN maps to 0.
    const Case cases[] = {
        {SDL_SCANCODE_A, 65},       {SDL_SCANCODE_Z, 90},      {SDL_SCANCODE_1, 49},
        {SDL_SCANCODE_0, 48},       {SDL_SCANCODE_RETURN, 13}, {SDL_SCANCODE_KP_ENTER, 13},
        {SDL_SCANCODE_ESCAPE, 27},  {SDL_SCANCODE_SPACE, 32},  {SDL_SCANCODE_UP, 38},
        {SDL_SCANCODE_DOWN, 40},    {SDL_SCANCODE_F1, 112},    {SDL_SCANCODE_F5, 116},
        {SDL_SCANCODE_F24, 135},    {SDL_SCANCODE_KP_0, 96},   {SDL_SCANCODE_KP_9, 105},
        {SDL_SCANCODE_LSHIFT, 160}, {SDL_SCANCODE_RCTRL, 163}, {SDL_SCANCODE_LALT, 164},
        {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(virtualKeyFromScancode(c.scancode), c.vk)
            << "scancode " << static_cast<int>(c.scancode);
    // Values just outside the scancode range, -1 and SDL_NUM_SCANCODES, also give 0 instead of
    // being used as an index.
    EXPECT_EQ(virtualKeyFromScancode(static_cast<SDL_Scancode>(-1)), 0);
    EXPECT_EQ(virtualKeyFromScancode(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES)), 0);

    // Keycodes for letters come out as the uppercase character, and digits as their character.
    EXPECT_EQ(virtualKeyFromKeycode(SDLK_q), 'Q');
    EXPECT_EQ(virtualKeyFromKeycode(SDLK_7), '7');
    EXPECT_EQ(virtualKeyFromKeycode(SDLK_RETURN), 13);
    EXPECT_EQ(virtualKeyFromKeycode(SDLK_F5), 116);
    // Left Ctrl from a keycode gives 162, next to the 163 that right Ctrl gives from its scancode.
    EXPECT_EQ(virtualKeyFromKeycode(SDLK_LCTRL), 162);
    // Mouse buttons share the same code space as keys: right gives 2 and middle gives 4.
    EXPECT_EQ(virtualKeyFromMouseButton(SDL_BUTTON_RIGHT), 2);
    EXPECT_EQ(virtualKeyFromMouseButton(SDL_BUTTON_MIDDLE), 4);
}

}  // namespace
}  // namespace velmira
