// The letterbox fit of a full-window movie.
#include "video/movie_placement.h"

namespace velmira {

MoviePlacement placeMovie(int nativeWidth, int nativeHeight, int clientWidth, int clientHeight) {
    MoviePlacement place{0, 0, clientWidth, clientHeight};
    // A non-positive size on either side leaves the whole client area.
    if (nativeWidth <= 0 || nativeHeight <= 0 || clientWidth <= 0 || clientHeight <= 0)
        return place;
    const float a = static_cast<float>(nativeWidth) / static_cast<float>(nativeHeight);
    const float c = static_cast<float>(clientWidth) / static_cast<float>(clientHeight);
    // For example, 2000x1000 into 1024x768 gives a = 2.0 >= c = 1.333, so the height is 512, the
    // top is (768-512)/2 = 128 and the bottom is 640.
    if (a >= c) {
        const int height = static_cast<int>(static_cast<float>(clientWidth) / a);
        // Integer halving can make the bars differ by one pixel: a 511-pixel height in 768 gives
        // 128 above and 129 below.
        place.top = (clientHeight - height) / 2;
        place.bottom = place.top + height;
    } else {
        const int width = static_cast<int>(static_cast<float>(clientHeight) * a);
        place.left = (clientWidth - width) / 2;
        place.right = place.left + width;
    }
    return place;
}

}  // namespace velmira
