#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>

namespace velmira {

// SDL keys to the Windows virtual-key codes the engine's key table uses. Keys by position
// (scancodes) follow the US layout, as the virtual-key codes of letters, digits and
// punctuation do; modifiers give their sided codes (160-165 Shift/Ctrl/Alt, 91/92 the
// system keys), from which the device state derives the generic 16/17/18. 0 = no code.
std::int32_t virtualKeyFromScancode(SDL_Scancode scancode);
// By key symbol: letters and digits by their character, other keys through their scancode.
std::int32_t virtualKeyFromKeycode(SDL_Keycode keycode);
// SDL mouse button (SDL_BUTTON_LEFT ...) to 1, 2, 4, 5, 6; 0 for others.
std::int32_t virtualKeyFromMouseButton(std::uint8_t button);

}  // namespace velmira
