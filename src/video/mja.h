#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "display/video_layer.h"
#include "render/mja_file.h"

namespace velmira {

// An MJA movie feeding a video layer: frame 0 shows at open, and each update shows the frame
// due on the engine clock (the first update being time 0). Past the last frame it starts
// again when looping, otherwise it stops and runs its finish handler once. Decoding happens
// on the thread that draws; the delay margin does not apply.
class CMja : public IVideoLayer {
public:
    bool open(std::shared_ptr<ISurface> surface, std::shared_ptr<CFile> file, bool loop) override;
    void update() override;
    bool isPlaying() override { return playing_; }
    void setDelayMargin(std::int32_t) override {}
    void setFinishHandler(std::function<void()> handler) override {
        finishHandler_ = std::move(handler);
    }

private:
    CMjaFile mja_;
    std::shared_ptr<ISurface> surface_;
    bool loop_ = false;
    bool playing_ = false;
    bool started_ = false;
    std::uint32_t startTime_ = 0;
    int shown_ = -1;
    std::function<void()> finishHandler_;
};

}  // namespace velmira
