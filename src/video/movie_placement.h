#pragma once

namespace velmira {

// Where a movie picture goes in the window: the destination rectangle, right and bottom
// exclusive.
struct MoviePlacement {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// Fits a picture of nativeWidth x nativeHeight into a client area of clientWidth x
// clientHeight with its aspect kept and centred: with a = native width / height and c = client
// width / height (single precision), a >= c keeps the full width and takes the height
// trunc(client width / a), centred by integer halving; otherwise the full height is kept and the
// width is trunc(client height x a). A side of zero gives the whole client area.
MoviePlacement placeMovie(int nativeWidth, int nativeHeight, int clientWidth, int clientHeight);

}  // namespace velmira
