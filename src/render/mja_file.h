#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "fs/file.h"
#include "fs/file_factory.h"
#include "render/jpeg_image.h"
#include "render/surface.h"

namespace velmira {

// Reader of MJA movies, the engine's own animation format: "MJA", a flags byte (bit 0:
// frames carry alpha), the frame rate as a 32-bit little-endian value, then frames to the
// end of the file. A frame is a 32-bit little-endian byte count and that many bytes of
// JPEG, followed, with alpha, by a second count and a grayscale JPEG holding the alpha.
//
// open() indexes every frame (each count checked against the file) and keeps the file;
// decodeFrame() reads one frame into buffers of the largest frame's size and decodes it.
class CMjaFile {
public:
    struct CFrame {
        std::uint32_t colourOffset = 0;
        std::uint32_t colourSize = 0;
        std::uint32_t alphaOffset = 0;
        std::uint32_t alphaSize = 0;
    };

    static constexpr int kMaxFramesPerSecond = 1000;

    // Indexes the open `file` from its start and keeps it; true when it is not an MJA file,
    // its frame rate is 0 or above kMaxFramesPerSecond, it holds no frame, or a count runs
    // past the end of the file.
    bool open(std::shared_ptr<CFile> file);
    // Opens `name` through `factory`, then as above.
    bool open(std::string_view name, CFileFactory& factory);
    void close();

    bool isOpen() const { return file_ != nullptr; }
    int frameCount() const { return static_cast<int>(frames_.size()); }
    int framesPerSecond() const { return framesPerSecond_; }
    bool hasAlpha() const { return hasAlpha_; }
    const std::vector<CFrame>& frames() const { return frames_; }

    // Decodes frame `index` into `surface`: format 1, or 2 with alpha. True on failure.
    bool decodeFrame(int index, ISurface& surface);

    // The frame shown at `now` for a movie started at `start` (millisecond clock times):
    // floor((now - start) / (1000 / fps)), computed exactly as (now - start) * fps / 1000.
    // Not limited to the frame count: the player loops or stops past the last frame.
    int frameForTime(std::uint32_t now, std::uint32_t start) const {
        return frameForTime(now, start, framesPerSecond_);
    }
    static int frameForTime(std::uint32_t now, std::uint32_t start, int framesPerSecond);

private:
    std::shared_ptr<CFile> file_;
    std::vector<CFrame> frames_;
    int framesPerSecond_ = 0;
    bool hasAlpha_ = false;
    std::vector<std::uint8_t> colourBuffer_;
    std::vector<std::uint8_t> alphaBuffer_;
    CJpg jpg_;
};

}  // namespace velmira
