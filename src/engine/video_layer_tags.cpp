// The engine's side of the `video` tag and of the video waits and finish handlers: the tag
// lives with the decoders (video/video_tags.h); here it gets the engine's tree, renderer,
// files and log, deletes layers as `lydel` does, and keeps the layer history.

#include "display/velmira_layer.h"
#include "display/video_layer.h"
#include "engine/event_host.h"
#include "engine/velmira.h"
#include "engine/video_host.h"
#include "fs/file_factory.h"
#include "video/video_tags.h"

namespace velmira {

namespace {

std::shared_ptr<IVideoLayer> videoAt(CStage& stage, const std::string& path) {
    const auto node = std::dynamic_pointer_cast<CVelmiraLayer>(stage.root()->child(path));
    return node ? node->attachedVideo() : nullptr;
}

}  // namespace

void CVelmira::tagVideo(const CScriptBlock& tag, bool skipFilter) {
    CVelmiraPackFileFactory files;
    const CVideoTagContext context{
        *stage_->root(),
        *stage_->renderer(),
        files,
        log_,
        [this, skipFilter](const std::string& path) { deleteLayer(path, skipFilter, nullptr); },
        *videoHost_,
    };
    if (!videoTag(tag, context)) return;
    const std::string& id = tag.attribute("id");
    // A finish record kept for this name (set before, or restored with a saved game whose
    // history replays this tag) goes to the new decoder.
    const auto record = events_.videoFinish.find(id);
    if (record != events_.videoFinish.end()) eventHost_->attachVideoFinish(id, &record->second);
    if (!skipFilter) layerHistory_.reset(id, tag);
}

bool CVelmira::videoLayerPlaying(const std::string& path) const {
    const auto node = std::dynamic_pointer_cast<CVelmiraLayer>(stage_->root()->child(path));
    return node && node->attachedVideoStatus();
}

void CVelmira::CEventHost::attachVideoFinish(const std::string& id, const CScriptBlock* record) {
    const std::shared_ptr<IVideoLayer> video = videoAt(*engine_.stage_, id);
    if (!video) return;
    if (!record) {
        video->setFinishHandler(nullptr);
        return;
    }
    // The decoder finishes in the draw pass, on the thread that runs frames.
    CVelmira& engine = engine_;
    video->setFinishHandler([&engine, copy = *record] { engine.callHandler(copy); });
}

}  // namespace velmira
