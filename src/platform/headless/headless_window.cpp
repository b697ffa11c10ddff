/*
 * Sizes the headless window and keeps its frames. create fits the requested client size to the
 * fixed desktop and remembers it as the creation size, and toggleFullscreen moves between the
 * desktop size and that remembered size. present counts every frame and, while frame keeping is
 * on, copies it into a packed buffer.
 */
#include "platform/headless/headless_window.h"

#include <cstring>

#include "platform/window_fit.h"

namespace velmira {

bool CHeadlessWindow::create(std::int32_t width, std::int32_t height, const std::string& title,
                             WindowStyle, std::string&) {
    // The headless desktop has no decorations; a zero side asks for the whole desktop.
    const ClientSize size = fitClientToScreen(width, height, kDesktopWidth, kDesktopHeight, 0, 0);
    // The creation size is kept apart from the current size so that leaving fullscreen can restore
    // it.
    width_ = createdWidth_ = size.width;
    height_ = createdHeight_ = size.height;
    title_ = title;
    return false;
}

void CHeadlessWindow::toggleFullscreen() {
    fullscreen_ = !fullscreen_;
    if (fullscreen_) {
        // A window made with the sized constructor has no creation size yet, so its current size
        // becomes the size to come back to.
        createdWidth_ = createdWidth_ ? createdWidth_ : width_;
        createdHeight_ = createdHeight_ ? createdHeight_ : height_;
        width_ = kDesktopWidth;
        height_ = kDesktopHeight;
    } else {
        width_ = createdWidth_;
        height_ = createdHeight_;
    }
}

void CHeadlessWindow::setClientSize(std::int32_t width, std::int32_t height) {
    // A zero or negative side leaves the size unchanged.
    if (width > 0 && height > 0) {
        width_ = width;
        height_ = height;
    }
}

void CHeadlessWindow::clientSize(std::int32_t& width, std::int32_t& height) const {
    width = width_;
    height = height_;
}

void CHeadlessWindow::present(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                              std::int32_t pitch) {
    ++presentCount_;
    if (!keepFrames_) return;
    lastWidth_ = width;
    lastHeight_ = height;
    lastFrame_.assign(static_cast<std::size_t>(width > 0 ? width : 0) *
                          static_cast<std::size_t>(height > 0 ? height : 0),
                      0);
    if (!pixels) return;
    for (std::int32_t y = 0; y < height; ++y) {
        // The pitch is in bytes, so rows are stepped in bytes. Only width × 4 bytes of each row
        // are copied, which drops any row padding.
        const auto* row =
            reinterpret_cast<const std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch;
        std::memcpy(&lastFrame_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)], row,
                    static_cast<std::size_t>(width) * 4);
    }
}

}  // namespace velmira
