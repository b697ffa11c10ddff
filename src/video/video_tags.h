#pragma once

#include <functional>
#include <memory>
#include <string>

#include "video/full_window_video_tag.h"

namespace velmira {

class CFileFactory;
class CScriptBlock;
class CVelmiraLayer;
class IGraphicsRenderer;
class ITagLog;

// Fixed messages of the `video` tag (UTF-8; converted to the process charset for the log).
namespace video_messages {
inline constexpr char kFileNotFound[] = "指定されたファイルは見つかりません。";
inline constexpr char kUnsupported[] = "指定されたファイルは非対応形式です。";
inline constexpr char kDamagedFrames[] = "動画に壊れたフレームがあります。";
}  // namespace video_messages

// What the `video` tag works on: the engine's tree and renderer, the file objects it opens
// movies with, and its log.
struct CVideoTagContext {
    CVelmiraLayer& root;
    IGraphicsRenderer& renderer;
    CFileFactory& files;
    ITagLog& log;
    // Deletes whatever is at a path as `lydel` does (with the tag's replay flag).
    std::function<void(const std::string& path)> deleteLayer;
    // What a full-window movie (no `id`) plays through.
    IFullWindowVideoHost& fullWindow;
};

// `video`: with `id` a video layer (playVideoLayer), without it a full-window movie.
// True when the tag made a layer, whose history then becomes this tag alone.
bool videoTag(const CScriptBlock& tag, const CVideoTagContext& context);

// `video id= file= loop= delaymargin=`: opens `file`, else `file`.mja, else `file`.ogv, plays
// it as MJA or else as Ogg Theora into a new leaf at `id` of the edit tree (shown from the
// next commit), replacing whatever was there. The layer turns about the picture's centre;
// no other attribute applies (`lyprop` places it). A movie that is missing or of neither
// format is logged and leaves the tree as it was. True when the layer was made.
bool playVideoLayer(const CScriptBlock& tag, const CVideoTagContext& context);

}  // namespace velmira
