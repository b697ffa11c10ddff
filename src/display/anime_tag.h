#pragma once

#include <functional>
#include <memory>
#include <string>

namespace velmira {

class CScriptBlock;
class CSurfaceManager;
class CVelmiraLayer;
class IGraphicsRenderer;
class ITagLog;

// Fixed messages of the `anime` tag (UTF-8; converted to the process charset for the log).
namespace anime_messages {
inline constexpr char kFileNotFound[] = "指定されたファイルは見つからないか、非対応形式です。";
inline constexpr char kBadMode[] = "modeパラメータが不正です。";
inline constexpr char kAnimationNotFound[] = "指定されたアニメーションが見つかりません。";
}  // namespace anime_messages

// What the `anime` tag works on: the engine's tree, renderer and surface manager, its log,
// and whether a debug skip runs.
struct CAnimeTagContext {
    CVelmiraLayer& root;
    IGraphicsRenderer& renderer;
    std::shared_ptr<CSurfaceManager> surfaces;
    ITagLog& log;
    bool debugSkip = false;
    // Deletes whatever is at a path as `lydel` does (with the tag's replay flag).
    std::function<void(const std::string& path)> deleteLayer;
};

// How the layer history files a tag that `anime` ran.
enum class EAnimeRecord {
    kNone,    // nothing changed: not recorded
    kReset,   // a new animation: the path's history becomes this tag alone
    kAppend,  // a frame or end marker: appended to the path's history
};

// `anime id= mode= file= mask= time= loop=` and the property vocabulary of layer tags.
// "init" makes a new animation layer at `id` whose first frame shows `file` (stored in the
// edit state, so it shows after the next commit; `loop` gives the number of further cycles,
// absent: endless); "add" appends the frame `file` starting at `time` ms into the cycle, "end"
// the end marker at `time`, both to the animation at `id`, where they act at once. A frame's
// anchors are its centre and the tag's properties (left, alpha, ...) are its own.
// While a debug skip runs only "init" acts, making an empty layer in the animation's place.
// Errors are logged with the tag and change nothing.
EAnimeRecord animeTag(const CScriptBlock& tag, const CAnimeTagContext& context);

}  // namespace velmira
