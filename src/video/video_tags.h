#pragma once

#include "script/script_block.h"
#include "video/full_window_video_tag.h"

namespace velmira {

// What the `video` tag needs of the engine.
class IVideoTagHost : public IFullWindowVideoHost {};

// `video`: without `id` a full-window movie (playFullWindowVideo); with `id` a video layer.
void videoTag(const CScriptBlock& tag, bool skipFilter, IVideoTagHost& host);

}  // namespace velmira
