#pragma once

#include <cstdint>

namespace velmira {

struct ClientSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const ClientSize&) const = default;
};

// The client size the main window gets for a requested client size on a screen of
// screenWidth x screenHeight whose windows add decorationWidth x decorationHeight around
// their client area. A zero (or negative) side asks for the screen: the window covers it
// and the client area is what the decorations leave. A window that fits is kept as asked.
// One that is wider or taller than the screen is shrunk to the available client area
// (screen minus decorations) with the requested aspect w/h kept: when the available area
// is wider than that aspect the height is the available height and the width
// floor(height * w/h + 0.5), else the width is the available width and the height
// floor(width / (w/h) + 0.5).
ClientSize fitClientToScreen(std::int32_t width, std::int32_t height, std::int32_t screenWidth,
                             std::int32_t screenHeight, std::int32_t decorationWidth,
                             std::int32_t decorationHeight);

}  // namespace velmira
