#pragma once

#include <string>

namespace velmira {

class CScriptBlock;
class CStage;
class ITagLog;

// Fixed messages of `savess` (UTF-8; converted to the process charset for the log).
namespace screenshot_messages {
inline constexpr char kBadParameter[] = "不正なパラメータです。";
inline constexpr char kNoScreenshot[] = "takessタグを実行せずにsavessタグが実行されました。";
// The message of `file copy` and `lysave` for a destination that cannot be created.
inline constexpr char kCannotWrite[] = "書き込み先ファイルが作成できません。";
}  // namespace screenshot_messages

// The largest side of a saved screenshot, as of a layer: 16384 x 16384 x 4 bytes is 2^30.
inline constexpr int kMaxScreenshotSide = 16384;

// `takess`: the stage keeps the current frame, the whole window area with its letterbox bars,
// and the stage's offsets in it. The picture lasts until the next takess; saved games do not
// keep it.
void takessTag(CStage& stage);

// `savess file= width= height=`: the kept picture's stage part scaled to width x height (the
// stage size when absent; 1 to kMaxScreenshotSide) is written as a PNG to `file` (".png"
// appended when it has no extension) inside `saveFolder` (a system path; absolute names,
// drive letters and ".." are refused), atomically; missing folders are made. The working
// directory is never changed. Then the surface manager forgets any cached image of that name,
// so a thumbnail shown from it is read again. A file that cannot be written is skipped
// without a message.
void savessTag(const CScriptBlock& tag, ITagLog& log, CStage& stage, const std::string& saveFolder);

}  // namespace velmira
