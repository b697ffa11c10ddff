// The `video` tag.
#include "video/video_tags.h"

#include "engine/tag_log.h"

namespace velmira {

void videoTag(const CScriptBlock& tag, bool /*skipFilter*/, IVideoTagHost& host) {
    if (!tag.hasAttribute("id")) {
        playFullWindowVideo(tag, host);
        return;
    }
    host.tagLog().logTag(2, tag, "Video layers are not available yet; the tag was ignored.");
}

}  // namespace velmira
