#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/input_events.h"

namespace velmira {

// How the main window looks: a popup without frame, or a framed window that the user may
// or may not resize.
struct WindowStyle {
    bool frameless = false;
    bool resizable = false;
};

// One event from the window's queue: input for the device state, or something that
// happened to the window itself.
struct WindowEvent {
    enum class Kind : std::uint8_t {
        Input,      // `input` holds it (keys, buttons, pointer, wheel, touch, focus)
        Close,      // the close button or the system's close request (Alt+F4)
        Resized,    // the client area is now width x height
        Maximized,  // the user maximised the window
        Minimized,
        Restored,
        Shown,
        Hidden,
        Exposed,  // the window content must be drawn again
    };
    Kind kind = Kind::Input;
    InputEvent input;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The main window: a top-level window with a client area of a given size, its event
// queue and the presentation of the game's 32-bit frame buffer.
class IWindow {
public:
    virtual ~IWindow() = default;
    // Creates the window centred on the desktop; true on failure with `error` set. A window
    // that would not fit on the screen gets a smaller client area of the same aspect, and a
    // zero side asks for the whole screen (see fitClientToScreen); clientSize() tells what
    // it got.
    virtual bool create(std::int32_t width, std::int32_t height, const std::string& title,
                        WindowStyle style, std::string& error) = 0;
    // Takes the next pending event; false when the queue is empty.
    virtual bool pollEvent(WindowEvent& event) = 0;
    // The title in UTF-8.
    virtual void setTitle(const std::string& title) = 0;
    // Switches between the window and desktop fullscreen; leaving fullscreen gives the
    // window its creation size back.
    virtual void toggleFullscreen() = 0;
    virtual bool isFullscreen() const = 0;
    virtual void minimize() = 0;
    virtual bool isMinimized() const = 0;
    // Undoes a maximise or minimise.
    virtual void restore() = 0;
    virtual void setClientSize(std::int32_t width, std::int32_t height) = 0;
    virtual void clientSize(std::int32_t& width, std::int32_t& height) const = 0;
    // Shows a width x height frame of 0xAARRGGBB pixels, `pitch` bytes a row, scaled to the
    // client area with its aspect kept (black bars). Null pixels show a black frame.
    virtual void present(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                         std::int32_t pitch) = 0;
    virtual void showCursor(bool visible) = 0;
    // Moves the pointer to (x, y) in client pixels.
    virtual void warpPointer(std::int32_t x, std::int32_t y) = 0;
    // Reads the first game controller; false when there is none.
    virtual bool readController(ControllerState& state) = 0;
};

// The SDL window. The video subsystem is initialised by create(); with no display server
// (neither DISPLAY nor WAYLAND_DISPLAY for the x11 and wayland drivers) create() fails
// with an error that says so, and isNoDisplayError() tells that failure apart.
std::unique_ptr<IWindow> createSdlWindow();
bool isNoDisplayError(const std::string& error);

}  // namespace velmira
