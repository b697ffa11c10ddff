// The full-window form of the `video` tag.
#include "video/full_window_video_tag.h"

#include <optional>
#include <string>

#include "common/charset.h"
#include "engine/tag_log.h"
#include "platform/system_path.h"
#include "platform/text_codec.h"
#include "value/variables.h"
#include "video/movie_path.h"
#include "video/video.h"

namespace velmira {
namespace {

std::int32_t attributeInt(const CScriptBlock& tag, const char* name, std::int32_t absent) {
    if (!tag.hasAttribute(name)) return absent;
    // atoi gives 0 for a value that is not a number, so skip="x" becomes 0 rather than the default
    // 1.
    return static_cast<std::int32_t>(std::atoi(tag.attribute(name).c_str()));
}

}  // namespace

void playFullWindowVideo(const CScriptBlock& tag, IFullWindowVideoHost& host) {
    // During a debug skip nothing is logged and no wait is entered; the tag is simply passed over.
    if (host.isDebugSkipping()) return;
    const std::int32_t mode = attributeInt(tag, "mode", 0);
    const std::int32_t volume = host.variables().getInt("s.videovol");
    const std::string& file = tag.attribute("file");
    // Each failure logs the fixed message with the tag at level 1, then the file name and reason
    // at level 2. The caller then returns without waiting.
    auto fail = [&](const std::string& detail) {
        host.tagLog().logTag(1, tag, fixedTextInProcessCharset(video_messages::kCannotPlay));
        host.tagLog().log(2, "The movie \"" + file + "\" " + detail);
    };
    const std::optional<std::string> name = toSystemPath(file, processCharset());
    std::string path;
    // A file name that cannot be converted to a system path is reported as not found.
    switch (name ? checkMoviePath(host.gameFolder(), *name, path) : MoviePathCheck::Missing) {
        case MoviePathCheck::Missing:
            fail("was not found.");
            return;
        case MoviePathCheck::Outside:
            fail("is outside the game folder; it was not played.");
            return;
        case MoviePathCheck::Inside:
            break;
    }
    std::string error;
    // play returns true on failure and fills error with the reason.
    if (host.video().play(path, volume, mode, host.now(), error)) {
        fail("could not be played: " + error);
        return;
    }
    host.waitForVideo(attributeInt(tag, "skip", 1));
}

}  // namespace velmira
