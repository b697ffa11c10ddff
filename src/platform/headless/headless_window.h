#pragma once

#include <cstdint>
#include <vector>

#include "platform/window.h"

namespace velmira {

// The window of headless runs on a 1920 x 1080 desktop without decorations, in the
// foreground, with no events of its own. create() gives it the requested client size, fitted
// to the desktop as every main window is (fitClientToScreen); the sized constructor takes
// its size as given. Presented frames are kept so that
// tests can look at what the window would show.
class CHeadlessWindow : public IWindow {
public:
    static constexpr std::int32_t kDesktopWidth = 1920;
    static constexpr std::int32_t kDesktopHeight = 1080;

    CHeadlessWindow() = default;
    CHeadlessWindow(std::int32_t width, std::int32_t height) : width_(width), height_(height) {}

    bool create(std::int32_t width, std::int32_t height, const std::string& title,
                WindowStyle style, std::string& error) override;
    bool pollEvent(WindowEvent&) override { return false; }
    void setTitle(const std::string& title) override { title_ = title; }
    // Fullscreen is the whole desktop; leaving it gives the creation size back.
    void toggleFullscreen() override;
    bool isFullscreen() const override { return fullscreen_; }
    void minimize() override { minimized_ = true; }
    bool isMinimized() const override { return minimized_; }
    void restore() override { minimized_ = false; }
    void setClientSize(std::int32_t width, std::int32_t height) override;
    void clientSize(std::int32_t& width, std::int32_t& height) const override;
    void present(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                 std::int32_t pitch) override;
    void showCursor(bool) override {}
    void warpPointer(std::int32_t, std::int32_t) override {}
    bool readController(ControllerState&) override { return false; }

    const std::string& title() const { return title_; }
    int presentCount() const { return presentCount_; }
    // The last presented frame, 0xAARRGGBB, width x height without padding.
    const std::vector<std::uint32_t>& lastFrame() const { return lastFrame_; }
    std::int32_t lastFrameWidth() const { return lastWidth_; }
    std::int32_t lastFrameHeight() const { return lastHeight_; }
    // Keeping a copy of every frame costs a frame copy per present: off unless asked for.
    void setKeepFrames(bool keep) { keepFrames_ = keep; }

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t createdWidth_ = 0;
    std::int32_t createdHeight_ = 0;
    bool fullscreen_ = false;
    bool minimized_ = false;
    std::string title_;
    int presentCount_ = 0;
    bool keepFrames_ = false;
    std::vector<std::uint32_t> lastFrame_;
    std::int32_t lastWidth_ = 0;
    std::int32_t lastHeight_ = 0;
};

}  // namespace velmira
