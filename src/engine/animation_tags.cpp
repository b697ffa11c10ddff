// The engine's side of the `anime` tag: the handler lives with the animation layers
// (display/anime_tag.h); here it gets the engine's tree, log and debug-skip state, deletes
// layers as `lydel` does, and keeps the layer history.

#include "display/anime_tag.h"
#include "engine/velmira.h"

namespace velmira {

void CVelmira::tagAnime(const CScriptBlock& tag, bool skipFilter) {
    const CAnimeTagContext context{
        *stage_->root(),
        *stage_->renderer(),
        stage_->surfaceManager(),
        log_,
        isDebugSkip(),
        [this, skipFilter](const std::string& path) { deleteLayer(path, skipFilter, nullptr); },
    };
    const EAnimeRecord record = animeTag(tag, context);
    if (skipFilter) return;
    const std::string& id = tag.attribute("id");
    if (record == EAnimeRecord::kReset) layerHistory_.reset(id, tag);
    if (record == EAnimeRecord::kAppend) layerHistory_.append(id, tag);
}

}  // namespace velmira
