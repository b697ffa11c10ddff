#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/window.h"

namespace velmira {

// The main window on SDL: an SDL window with a renderer and one streaming ARGB8888 texture
// for the frame buffer, its event queue turned into WindowEvents (keys and buttons as
// Windows virtual-key codes, wheel notches as multiples of 120), and the first joystick
// read as the game controller.
class CSdlWindow : public IWindow {
public:
    CSdlWindow() = default;
    ~CSdlWindow() override;
    CSdlWindow(const CSdlWindow&) = delete;
    CSdlWindow& operator=(const CSdlWindow&) = delete;

    bool create(std::int32_t width, std::int32_t height, const std::string& title,
                WindowStyle style, std::string& error) override;
    bool pollEvent(WindowEvent& event) override;
    void setTitle(const std::string& title) override;
    void toggleFullscreen() override;
    bool isFullscreen() const override { return fullscreen_; }
    void minimize() override;
    bool isMinimized() const override;
    void restore() override;
    void setClientSize(std::int32_t width, std::int32_t height) override;
    void clientSize(std::int32_t& width, std::int32_t& height) const override;
    void present(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                 std::int32_t pitch) override;
    void showCursor(bool visible) override;
    void warpPointer(std::int32_t x, std::int32_t y) override;
    bool readController(ControllerState& state) override;

    SDL_Window* sdlWindow() const { return window_; }

private:
    // Converts one SDL event; false when it means nothing to the engine.
    bool translate(const SDL_Event& in, WindowEvent& out);
    void destroy();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::int32_t textureWidth_ = 0;
    std::int32_t textureHeight_ = 0;
    SDL_Joystick* joystick_ = nullptr;
    bool videoStarted_ = false;
    bool joystickStarted_ = false;
    bool fullscreen_ = false;
    std::int32_t createWidth_ = 0;
    std::int32_t createHeight_ = 0;
};

}  // namespace velmira
