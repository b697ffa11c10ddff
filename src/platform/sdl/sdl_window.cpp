/*
 * Wraps one SDL window with its renderer, a streaming texture for frames, and the first joystick.
 * create must succeed before the other methods do anything; most of them return early while
 * window_ is null. create calls destroy first, so a window can be created again. destroy quits
 * only the SDL subsystems this object started. pollEvent drains SDL's queue and lets translate
 * turn each event into a WindowEvent, dropping those with no meaning for the engine. present
 * copies a pixel frame into the texture and draws it letterboxed.
 */
#include "platform/sdl/sdl_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/sdl/sdl_key_codes.h"
#include "platform/window_fit.h"

namespace velmira {

namespace {

// isNoDisplayError tests for this text as a prefix, so it recognises both of the longer messages
// create builds from it.
constexpr const char* kNoDisplay = "no display is available";

bool nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Folds only ASCII A-Z; strings of different lengths never match.
bool sameAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// SDL would otherwise try every driver in turn and fail with a vague message: without a
// display server the x11 and wayland drivers (the default choice) cannot open anything.
bool displayMissing() {
    // An unset or empty SDL_VIDEODRIVER counts as the default choice. Any other driver, for
    // example kmsdrm, is left for SDL to try, so no display is reported missing for it.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const bool serverDriver =
        !driver || !*driver || sameAsciiNoCase(driver, "x11") || sameAsciiNoCase(driver, "wayland");
    return serverDriver && !nonEmptyEnv("DISPLAY") && !nonEmptyEnv("WAYLAND_DISPLAY");
}

// The scancode is tried first, so keys follow their position; the key symbol is the fallback for
// scancodes the table leaves at 0.
std::int32_t keyCode(const SDL_Keysym& key) {
    const std::int32_t code = virtualKeyFromScancode(key.scancode);
    return code != 0 ? code : virtualKeyFromKeycode(key.sym);
}

// SDL hat bits to the angle in hundredths of a degree, clockwise from up.
std::uint32_t hatAngle(Uint8 hat) {
    switch (hat) {
        case SDL_HAT_UP:
            return 0;
        case SDL_HAT_RIGHTUP:
            return 4500;
        case SDL_HAT_RIGHT:
            return 9000;
        case SDL_HAT_RIGHTDOWN:
            return 13500;
        case SDL_HAT_DOWN:
            return 18000;
        case SDL_HAT_LEFTDOWN:
            return 22500;
        case SDL_HAT_LEFT:
            return 27000;
        case SDL_HAT_LEFTUP:
            return 31500;
        default:
            // Covers SDL_HAT_CENTERED and any bit combination not listed above.
            return ControllerState::kHatCentred;
    }
}

}  // namespace

// rfind with a start position of 0 only matches at the front, so this is a starts-with test.
bool isNoDisplayError(const std::string& error) {
    return error.rfind(kNoDisplay, 0) == 0;
}

std::unique_ptr<IWindow> createSdlWindow() {
    return std::make_unique<CSdlWindow>();
}

CSdlWindow::~CSdlWindow() {
    destroy();
}

// The texture goes before its renderer and the renderer before its window. Pointers are nulled and
// the flags cleared, so a second call does nothing more. Each subsystem is quit only if its init
// succeeded here.
void CSdlWindow::destroy() {
    if (joystick_) SDL_JoystickClose(joystick_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    joystick_ = nullptr;
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    textureWidth_ = textureHeight_ = 0;
    fullscreen_ = false;
    if (joystickStarted_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    joystickStarted_ = videoStarted_ = false;
}

// Returns true on failure with error set, false on success.
bool CSdlWindow::create(std::int32_t width, std::int32_t height, const std::string& title,
                        WindowStyle style, std::string& error) {
    destroy();
    if (displayMissing()) {
        error = kNoDisplay;
        error += " (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return true;
    }
    // The close button reaches the engine as a window event; SDL must not add a second,
    // unasked quit request when the last window closes.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Lets joystick state keep updating while the window is not focused.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = kNoDisplay;
        error += ": ";
        error += SDL_GetError();
        return true;
    }
    videoStarted_ = true;
    // No controller is not an error: its keys simply stay up.
    joystickStarted_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;

    // The window stays hidden while its size is settled and is shown only at the end. The
    // resizable flag is ignored for a frameless window.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (style.frameless) flags |= SDL_WINDOW_BORDERLESS;
    if (style.resizable && !style.frameless) flags |= SDL_WINDOW_RESIZABLE;
    // The desktop of the first display; without one the window is taken as asked.
    SDL_DisplayMode desktop{};
    const bool haveDesktop = SDL_GetDesktopDisplayMode(0, &desktop) == 0;
    ClientSize size{width, height};
    // This first fit passes no decoration sizes, since they are not known until the window exists.
    if (haveDesktop) size = fitClientToScreen(width, height, desktop.w, desktop.h, 0, 0);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               size.width, size.height, flags);
    if (!window_) {
        error = "the window could not be created: ";
        error += SDL_GetError();
        destroy();
        return true;
    }
    // The decorations are known once the window exists (when the system tells them): the
    // whole window, not only its client area, must fit on the screen.
    int top = 0, left = 0, bottom = 0, right = 0;
    // The window is resized and recentred only when some border is reported and the refit size
    // differs from the first one.
    if (haveDesktop && SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 &&
        (top | left | bottom | right) != 0) {
        const ClientSize fitted =
            fitClientToScreen(width, height, desktop.w, desktop.h, left + right, top + bottom);
        if (fitted != size) {
            size = fitted;
            SDL_SetWindowSize(window_, size.width, size.height);
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }
    // Kept so that leaving fullscreen returns the window to this size.
    createWidth_ = size.width;
    createHeight_ = size.height;
    // A window without a renderer still runs the game; it just shows nothing.
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    SDL_ShowWindow(window_);
    return false;
}

// The loop skips events translate rejects, so one call may consume several SDL events. It returns
// false only when the queue is empty or there is no window. event is reset before each translation
// so no field from a rejected event leaks out.
bool CSdlWindow::pollEvent(WindowEvent& event) {
    if (!window_) return false;
    SDL_Event in;
    while (SDL_PollEvent(&in)) {
        event = WindowEvent{};
        if (translate(in, event)) return true;
    }
    return false;
}

bool CSdlWindow::translate(const SDL_Event& in, WindowEvent& out) {
    InputEvent& input = out.input;
    // Input is the default kind; the cases below that are not input overwrite it.
    out.kind = WindowEvent::Kind::Input;
    switch (in.type) {
        case SDL_QUIT:
            out.kind = WindowEvent::Kind::Close;
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Key repeat is the engine's own business (its repeat delay).
            if (in.key.repeat) return false;
            input.type = in.type == SDL_KEYDOWN ? InputEventType::KeyDown : InputEventType::KeyUp;
            input.code = keyCode(in.key.keysym);
            // Keys with no code are dropped.
            return input.code != 0;
        case SDL_MOUSEMOTION:
            // Pointer moves that SDL makes from touches are skipped, as the button case below
            // explains.
            if (in.motion.which == SDL_TOUCH_MOUSEID) return false;
            input.type = InputEventType::PointerMove;
            input.x = in.motion.x;
            input.y = in.motion.y;
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches are read as touches, not as the mouse SDL makes of them.
            if (in.button.which == SDL_TOUCH_MOUSEID) return false;
            input.type = in.type == SDL_MOUSEBUTTONDOWN ? InputEventType::ButtonDown
                                                        : InputEventType::ButtonUp;
            input.code = virtualKeyFromMouseButton(in.button.button);
            input.x = in.button.x;
            input.y = in.button.y;
            return input.code != 0;
        case SDL_MOUSEWHEEL: {
            if (in.wheel.which == SDL_TOUCH_MOUSEID) return false;
            // A flipped wheel is negated, so a given sign always means the same physical
            // direction. For example, y = 2 flipped gives -2 * kWheelNotch.
            std::int32_t notches = in.wheel.y;
            if (in.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            if (notches == 0) return false;
            // Several notches in one event arrive as one delta, as the system sends them.
            input.type = InputEventType::Wheel;
            input.code = notches * kWheelNotch;
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            std::int32_t w = 0, h = 0;
            // Finger positions come normalised to 0..1 and are scaled by the window size. For
            // example, x = 0.5 in an 800-wide window gives 400.
            clientSize(w, h);
            input.type = in.type == SDL_FINGERDOWN ? InputEventType::TouchDown
                         : in.type == SDL_FINGERUP ? InputEventType::TouchUp
                                                   : InputEventType::TouchMove;
            input.finger = in.tfinger.fingerId;
            input.x = static_cast<std::int32_t>(in.tfinger.x * static_cast<float>(w));
            input.y = static_cast<std::int32_t>(in.tfinger.y * static_cast<float>(h));
            return true;
        }
        case SDL_WINDOWEVENT:
            // Events for any other window are ignored.
            if (in.window.windowID != SDL_GetWindowID(window_)) return false;
            switch (in.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    out.kind = WindowEvent::Kind::Close;
                    return true;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    out.kind = WindowEvent::Kind::Resized;
                    out.width = in.window.data1;
                    out.height = in.window.data2;
                    return true;
                case SDL_WINDOWEVENT_MAXIMIZED:
                    out.kind = WindowEvent::Kind::Maximized;
                    return true;
                case SDL_WINDOWEVENT_MINIMIZED:
                    out.kind = WindowEvent::Kind::Minimized;
                    return true;
                case SDL_WINDOWEVENT_RESTORED:
                    out.kind = WindowEvent::Kind::Restored;
                    return true;
                case SDL_WINDOWEVENT_SHOWN:
                    out.kind = WindowEvent::Kind::Shown;
                    return true;
                case SDL_WINDOWEVENT_HIDDEN:
                    out.kind = WindowEvent::Kind::Hidden;
                    return true;
                case SDL_WINDOWEVENT_EXPOSED:
                    out.kind = WindowEvent::Kind::Exposed;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    // Focus changes are reported as input events; the kind stays Input.
                    input.type = InputEventType::FocusGained;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    input.type = InputEventType::FocusLost;
                    return true;
                default:
                    return false;
            }
        case SDL_JOYDEVICEREMOVED:
            // The handle is closed only if its own device is gone; readController opens device 0
            // again later. No event is reported either way.
            if (joystick_ && !SDL_JoystickGetAttached(joystick_)) {
                SDL_JoystickClose(joystick_);
                joystick_ = nullptr;
            }
            return false;
        default:
            return false;
    }
}

void CSdlWindow::setTitle(const std::string& title) {
    if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

// A minimized window is restored first. fullscreen_ is set only when SDL accepts the change.
// Leaving fullscreen reapplies the size from create and recentres the window.
void CSdlWindow::toggleFullscreen() {
    if (!window_) return;
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
    if (!fullscreen_) {
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0)
            fullscreen_ = true;
        return;
    }
    SDL_SetWindowFullscreen(window_, 0);
    fullscreen_ = false;
    SDL_RestoreWindow(window_);
    SDL_SetWindowSize(window_, createWidth_, createHeight_);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void CSdlWindow::minimize() {
    if (window_) SDL_MinimizeWindow(window_);
}

bool CSdlWindow::isMinimized() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
}

void CSdlWindow::restore() {
    if (window_) SDL_RestoreWindow(window_);
}

void CSdlWindow::setClientSize(std::int32_t width, std::int32_t height) {
    if (window_) SDL_SetWindowSize(window_, width, height);
}

void CSdlWindow::clientSize(std::int32_t& width, std::int32_t& height) const {
    width = height = 0;
    if (window_) SDL_GetWindowSize(window_, &width, &height);
}

// The output is always cleared and presented, so a missing frame shows black. If texture creation
// fails, the stored size becomes 0, so the next call tries again. pitch is the byte length of one
// source row.
void CSdlWindow::present(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                         std::int32_t pitch) {
    if (!renderer_) return;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (pixels && width > 0 && height > 0) {
        if (!texture_ || textureWidth_ != width || textureHeight_ != height) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, width, height);
            textureWidth_ = texture_ ? width : 0;
            textureHeight_ = texture_ ? height : 0;
        }
        if (texture_ && SDL_UpdateTexture(texture_, nullptr, pixels, pitch) == 0) {
            int outW = 0, outH = 0;
            SDL_GetRendererOutputSize(renderer_, &outW, &outH);
            // Fit the frame into the output with its aspect kept.
            SDL_Rect dst{0, 0, outW, outH};
            // The aspect ratios are compared as 64-bit cross products to avoid overflow. For
            // example, a 640x480 frame on a 1920x1080 output: 1920*480 > 1080*640, so dst.w =
            // 1080*640/480 = 1440 and dst.x = 240.
            if (static_cast<std::int64_t>(outW) * height >
                static_cast<std::int64_t>(outH) * width) {
                dst.w = static_cast<int>(static_cast<std::int64_t>(outH) * width / height);
                dst.x = (outW - dst.w) / 2;
            } else {
                dst.h = static_cast<int>(static_cast<std::int64_t>(outW) * height / width);
                dst.y = (outH - dst.h) / 2;
            }
            SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        }
    }
    SDL_RenderPresent(renderer_);
}

// Works on SDL's global cursor, so it needs no window.
void CSdlWindow::showCursor(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void CSdlWindow::warpPointer(std::int32_t x, std::int32_t y) {
    if (window_) SDL_WarpMouseInWindow(window_, x, y);
}

// Returns false without the joystick subsystem or an attached device. The first joystick is opened
// on demand. The state is reset, so any button, axis or hat the device lacks keeps its default,
// and each count is capped at the array size.
bool CSdlWindow::readController(ControllerState& state) {
    if (!joystickStarted_) return false;
    if (!joystick_ && SDL_NumJoysticks() > 0) joystick_ = SDL_JoystickOpen(0);
    if (!joystick_ || !SDL_JoystickGetAttached(joystick_)) return false;
    state = ControllerState{};
    const int buttons = std::min<int>(SDL_JoystickNumButtons(joystick_),
                                      static_cast<int>(ControllerState::kButtons));
    for (int i = 0; i < buttons; ++i)
        state.buttons[i] = SDL_JoystickGetButton(joystick_, i) != 0;
    const int axes =
        std::min<int>(SDL_JoystickNumAxes(joystick_), static_cast<int>(ControllerState::kAxes));
    for (int i = 0; i < axes; ++i) {
        // -32768..32767 to -1000..1000.
        const std::int32_t raw = SDL_JoystickGetAxis(joystick_, i);
        // Integer division truncates: -32768 gives -1000 and 16384 gives 500; the clamp keeps the
        // -1000..1000 range.
        state.axes[i] = std::clamp(raw * 1000 / 32767, -1000, 1000);
    }
    const int hats =
        std::min<int>(SDL_JoystickNumHats(joystick_), static_cast<int>(ControllerState::kHats));
    for (int i = 0; i < hats; ++i)
        state.hats[i] = hatAngle(SDL_JoystickGetHat(joystick_, i));
    return true;
}

}  // namespace velmira
