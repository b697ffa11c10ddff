#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace velmira {

class CFile;
class ISurface;

// A decoder that feeds a video layer: it sizes and fills a surface frame by frame. The layer
// that shows the surface calls update() once per drawn frame.
class IVideoLayer {
public:
    virtual ~IVideoLayer() = default;
    // Reads the movie from the open `file` and sizes `surface` for its picture; true on
    // failure (the file is not of this decoder's format, or is damaged).
    virtual bool open(std::shared_ptr<ISurface> surface, std::shared_ptr<CFile> file,
                      bool loop) = 0;
    // Advances playback to the engine clock's current time and refreshes the surface.
    virtual void update() = 0;
    virtual bool isPlaying() = 0;
    // How far (ms) playback may fall behind before frames are skipped; -1 never skips.
    virtual void setDelayMargin(std::int32_t ms) = 0;
    // Run once, from update(), when a movie that does not loop has ended.
    virtual void setFinishHandler(std::function<void()> handler) = 0;
};

}  // namespace velmira
