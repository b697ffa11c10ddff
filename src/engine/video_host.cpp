// The engine's full-window movie and the video state.
#include "engine/video_host.h"

#include "fs/game_folders.h"
#include "sound/audio_system.h"

namespace velmira {

// The player gets the mixer of the audio system, or none when there is no audio; the stage is
// given the player's picture so the draw pass shows the movie.
CVelmira::CVideoHost::CVideoHost(CVelmira& engine, CAudioSystem* audio)
    : engine_(engine), video_(audio ? audio->mixer() : nullptr) {
    engine_.stage_->setFullWindowPicture(video_.picture());
}

CVelmira::CVideoHost::~CVideoHost() {
    video_.stop();
    // The player is stopped before the stage drops its picture.
    engine_.stage_->setFullWindowPicture(nullptr);
}

std::string CVelmira::CVideoHost::gameFolder() {
    // The working directory is the game folder when start-up has not named it.
    const std::string folder = systemGameFolder();
    return folder.empty() ? "." : folder;
}

void CVelmira::CVideoHost::waitForVideo(std::int32_t skipMode) {
    // Read by stateStep: 1 ends on a decide or while skipping, 2 ends on a right click, and other
    // values never skip.
    skipMode_ = skipMode;
    engine_.setState(engine_state::kVideo);
}

bool CVelmira::CVideoHost::stateStep() {
    // A movie that is no longer playing returns the engine to the state before the wait.
    if (!video_.isPlaying()) {
        engine_.restoreState();
        return true;
    }
    CVelmiraKeyConfig& keys = engine_.keyConfig_;
    const bool skipped =
        (skipMode_ == 1 && (keys.isTriggered(action::kDecide) || engine_.isSkipping())) ||
        (skipMode_ == 2 && keys.isTriggered(action::kRightClick));
    if (!skipped) return false;
    video_.stop();
    engine_.restoreState();
    // Set only when input ended the movie; a movie that plays to its end leaves it unchanged.
    engine_.variables_.setInt("s.clickskip", 1);
    return true;
}

}  // namespace velmira
