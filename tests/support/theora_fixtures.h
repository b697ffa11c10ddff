#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Ogg Theora movies made by the tests themselves with libtheoraenc and libogg: any chroma
// format, picture offsets inside a larger frame, duplicate (zero-length) frames, and extra
// logical streams that a reader must pass over.
namespace velmira::test {

struct Yuv {
    std::uint8_t y = 16;
    std::uint8_t cb = 128;
    std::uint8_t cr = 128;
};

struct TheoraClip {
    // The picture and where it lies in the frame; a frame size of 0 is the picture's extent
    // rounded up to whole 16-pixel macroblocks.
    int width = 32;
    int height = 32;
    int picX = 0;
    int picY = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    // 0 = 4:2:0, 2 = 4:2:2, 3 = 4:4:4 (libtheora's th_pixel_fmt).
    int pixelFormat = 0;
    int fpsNumerator = 30;
    int fpsDenominator = 1;
    int frames = 1;
    // The colour of picture pixel (x, y) in frame `frame`; by default mid grey.
    std::function<Yuv(int frame, int x, int y)> pixel;
    // Frame pixels outside the picture.
    Yuv border{235, 16, 240};
    // duplicates[i]: zero-length frames that follow frame i (missing entries: none).
    std::vector<int> duplicates;
    // Frames between key frames (a larger value gives inter frames).
    int keyframeInterval = 64;
    // The encoder's quality, 0-63.
    int quality = 63;
    // Adds a second logical stream (not Theora) with its own pages between the Theora pages.
    bool extraStream = false;
};

// The .ogv file of `clip`.
std::string encodeTheora(const TheoraClip& clip);

// A solid colour for every frame: frame i shows colours[i % size].
std::function<Yuv(int, int, int)> solidFrames(std::vector<Yuv> colours);

}  // namespace velmira::test

namespace velmira::test {

// The demo game's looping screen (demo/movie/screen.ogv, made once from this recipe):
// 96 x 64 at 15 frames per second, 30 frames; the background steps through six colours, one
// every five frames, and a white bar 8 pixels wide crosses from left to right.
TheoraClip demoScreenClip();
// The background colour of demo frame `frame`.
Yuv demoScreenBackground(int frame);

}  // namespace velmira::test
