/*
 * Builds, at compile time, one lookup table from SDL scancodes to the virtual-key codes, and
 * answers queries by scancode, by key symbol and by mouse button. The table is filled in two
 * passes: arithmetic runs for letters, digits, keypad digits and function keys, then the explicit
 * list below, which overwrites any range entry for the same scancode. Lookups by key symbol reuse
 * the same table for every keycode that carries the scancode flag, so the two routes agree on
 * those keys.
 */
#include "platform/sdl/sdl_key_codes.h"

#include <SDL_mouse.h>

#include <array>

namespace velmira {

namespace {

// One explicit table entry; every code in the list is at most 255, so a byte holds it.
struct Mapping {
    SDL_Scancode scancode;
    std::uint8_t vk;
};

// Every key other than the letters, digits, F1-F24 and keypad digits (done by range).
constexpr Mapping kMappings[] = {
    {SDL_SCANCODE_RETURN, 13},
    {SDL_SCANCODE_ESCAPE, 27},
    {SDL_SCANCODE_BACKSPACE, 8},
    {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_MINUS, 189},
    {SDL_SCANCODE_EQUALS, 187},
    {SDL_SCANCODE_LEFTBRACKET, 219},
    {SDL_SCANCODE_RIGHTBRACKET, 221},
    {SDL_SCANCODE_BACKSLASH, 220},
    {SDL_SCANCODE_NONUSHASH, 220},
    {SDL_SCANCODE_SEMICOLON, 186},
    {SDL_SCANCODE_APOSTROPHE, 222},
    {SDL_SCANCODE_GRAVE, 192},
    {SDL_SCANCODE_COMMA, 188},
    {SDL_SCANCODE_PERIOD, 190},
    {SDL_SCANCODE_SLASH, 191},
    {SDL_SCANCODE_CAPSLOCK, 20},
    {SDL_SCANCODE_PRINTSCREEN, 44},
    {SDL_SCANCODE_SCROLLLOCK, 145},
    {SDL_SCANCODE_PAUSE, 19},
    {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_HOME, 36},
    {SDL_SCANCODE_PAGEUP, 33},
    {SDL_SCANCODE_DELETE, 46},
    {SDL_SCANCODE_END, 35},
    {SDL_SCANCODE_PAGEDOWN, 34},
    {SDL_SCANCODE_RIGHT, 39},
    {SDL_SCANCODE_LEFT, 37},
    {SDL_SCANCODE_DOWN, 40},
    {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_NUMLOCKCLEAR, 144},
    {SDL_SCANCODE_KP_DIVIDE, 111},
    {SDL_SCANCODE_KP_MULTIPLY, 106},
    {SDL_SCANCODE_KP_MINUS, 109},
    {SDL_SCANCODE_KP_PLUS, 107},
    {SDL_SCANCODE_KP_ENTER, 13},
    {SDL_SCANCODE_KP_PERIOD, 110},
    {SDL_SCANCODE_NONUSBACKSLASH, 226},
    {SDL_SCANCODE_APPLICATION, 93},
    {SDL_SCANCODE_INTERNATIONAL1, 226},
    {SDL_SCANCODE_INTERNATIONAL3, 220},
    {SDL_SCANCODE_LANG1, 21},
    {SDL_SCANCODE_LANG2, 25},
    {SDL_SCANCODE_HELP, 47},
    {SDL_SCANCODE_SELECT, 41},
    {SDL_SCANCODE_SLEEP, 95},
    {SDL_SCANCODE_LCTRL, 162},
    {SDL_SCANCODE_LSHIFT, 160},
    {SDL_SCANCODE_LALT, 164},
    {SDL_SCANCODE_LGUI, 91},
    {SDL_SCANCODE_RCTRL, 163},
    {SDL_SCANCODE_RSHIFT, 161},
    {SDL_SCANCODE_RALT, 165},
    {SDL_SCANCODE_RGUI, 92},
    {SDL_SCANCODE_AUDIONEXT, 176},
    {SDL_SCANCODE_AUDIOPREV, 177},
    {SDL_SCANCODE_AUDIOSTOP, 178},
    {SDL_SCANCODE_AUDIOPLAY, 179},
    {SDL_SCANCODE_AUDIOMUTE, 173},
    {SDL_SCANCODE_VOLUMEDOWN, 174},
    {SDL_SCANCODE_VOLUMEUP, 175},
};

// The array starts zeroed, so any scancode that neither a range nor the list touches maps to 0,
// meaning no code. For example, SDL_SCANCODE_A + 2 gets 'C'.
constexpr std::array<std::uint8_t, SDL_NUM_SCANCODES> makeTable() {
    std::array<std::uint8_t, SDL_NUM_SCANCODES> t{};
    for (int i = 0; i < 26; ++i)
        t[SDL_SCANCODE_A + i] = static_cast<std::uint8_t>('A' + i);
    // SDL numbers the 0 keys after the 9 keys, on both the main row and the keypad, so 0 cannot
    // join this offset loop and is set on its own below. For example, keypad 3 gets 97 + 2 = 99.
    for (int i = 0; i < 9; ++i) {
        t[SDL_SCANCODE_1 + i] = static_cast<std::uint8_t>('1' + i);
        t[SDL_SCANCODE_KP_1 + i] = static_cast<std::uint8_t>(97 + i);  // numpad 1-9
    }
    t[SDL_SCANCODE_0] = '0';
    t[SDL_SCANCODE_KP_0] = 96;
    // F1-F12 and F13-F24 are two separate runs of scancodes in SDL, so each run needs its own
    // base. For example, F13 gets 124 and F24 gets 135.
    for (int i = 0; i < 12; ++i) {
        t[SDL_SCANCODE_F1 + i] = static_cast<std::uint8_t>(112 + i);   // F1-F12
        t[SDL_SCANCODE_F13 + i] = static_cast<std::uint8_t>(124 + i);  // F13-F24
    }
    // Applied last, so a listed scancode always wins over a range entry.
    for (const Mapping& m : kMappings)
        t[m.scancode] = m.vk;
    return t;
}

constexpr auto kTable = makeTable();

}  // namespace

// The range check keeps out values cast into SDL_Scancode from elsewhere, such as a masked keycode
// that does not fit the table.
std::int32_t virtualKeyFromScancode(SDL_Scancode scancode) {
    const int i = static_cast<int>(scancode);
    if (i < 0 || i >= SDL_NUM_SCANCODES) return 0;
    return kTable[static_cast<std::size_t>(i)];
}

std::int32_t virtualKeyFromKeycode(SDL_Keycode keycode) {
    // SDL gives letter keycodes as lower-case ASCII; they are raised to the upper-case codes the
    // table uses, so q gives 'A' + 16 = 'Q'. Digit keycodes already equal their codes and are
    // returned unchanged.
    if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
    if (keycode >= SDLK_0 && keycode <= SDLK_9) return keycode;
    // A keycode with the scancode flag is its scancode plus that flag, so clearing the flag
    // recovers the scancode.
    if (keycode & SDLK_SCANCODE_MASK)
        return virtualKeyFromScancode(static_cast<SDL_Scancode>(keycode & ~SDLK_SCANCODE_MASK));
    // The shifted symbols PLUS and COLON get the code of the key they sit on, EQUALS and
    // SEMICOLON, so the code follows the key's position.
    switch (keycode) {
        case SDLK_RETURN:
            return 13;
        case SDLK_ESCAPE:
            return 27;
        case SDLK_BACKSPACE:
            return 8;
        case SDLK_TAB:
            return 9;
        case SDLK_SPACE:
            return 32;
        case SDLK_DELETE:
            return 46;
        case SDLK_MINUS:
            return 189;
        case SDLK_EQUALS:
        case SDLK_PLUS:
            return 187;
        case SDLK_LEFTBRACKET:
            return 219;
        case SDLK_RIGHTBRACKET:
            return 221;
        case SDLK_BACKSLASH:
            return 220;
        case SDLK_SEMICOLON:
        case SDLK_COLON:
            return 186;
        case SDLK_QUOTE:
            return 222;
        case SDLK_BACKQUOTE:
            return 192;
        case SDLK_COMMA:
            return 188;
        case SDLK_PERIOD:
            return 190;
        case SDLK_SLASH:
            return 191;
        default:
            return 0;
    }
}

std::int32_t virtualKeyFromMouseButton(std::uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        case SDL_BUTTON_MIDDLE:
            return 4;
        case SDL_BUTTON_X1:
            return 5;
        case SDL_BUTTON_X2:
            return 6;
        default:
            return 0;
    }
}

}  // namespace velmira
