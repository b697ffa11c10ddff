#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/velmira.h"
#include "video/full_window_video_tag.h"
#include "video/video.h"

namespace velmira {

// The engine's full-window movie: the player, the skip mode of the wait in the video state,
// and the video tag's view of the engine.
class CVelmira::CVideoHost : public IFullWindowVideoHost {
public:
    // The movie's sound plays on the mixer of `audio` (none: silent).
    CVideoHost(CVelmira& engine, CAudioSystem* audio);
    ~CVideoHost() override;

    ITagLog& tagLog() override { return engine_.log_; }
    CVariables& variables() override { return engine_.variables_; }
    bool isDebugSkipping() override { return engine_.debugSkipTarget_ != 0; }
    CVideo& video() override { return video_; }
    std::uint32_t now() override { return engine_.now_; }
    std::string gameFolder() override;
    void waitForVideo(std::int32_t skipMode) override;

    // Frame step 4, beside the sounds: the movie advances to `now`.
    void update(std::uint32_t now) { video_.update(now); }
    // The video state's step; false ends the frame.
    bool stateStep();
    // Ends the movie (a window button ended the video state).
    void stop() { video_.stop(); }

private:
    CVelmira& engine_;
    CVideo video_;
    std::int32_t skipMode_ = 1;
};

}  // namespace velmira
