// System tags: debugging, the window title, the browser, native modules, reset, files and
// the input tags.

#include <string>

#include "common/int32.h"
#include "engine/velmira.h"
#include "fs/file_command.h"
#include "fs/game_folders.h"
#include "input/input_tags.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"

namespace velmira {

namespace {

// Scenario text as UTF-8 for the system (bytes that do not convert are kept as they are).
std::string toUtf8(const std::string& text) {
    if (processCharset() == kCharsetUtf8) return text;
    if (auto converted = charsetToUtf8(text, processCharset())) return *converted;
    return text;
}

}  // namespace

void CVelmira::tagCallNative(const CScriptBlock& tag) {
    // The folder as the system names it: GameDataPath is only the game's view of it.
    const std::string folder = systemGameFolder();
    std::string result;
    std::string error;
    if (!nativeModules_.call(folder, toUtf8(tag.attribute("module")), tag.attribute("method"),
                             tag.attribute("param"), result, error))
        logTag(1, tag, error);
    const std::string& name = tag.attribute("result");
    if (!name.empty()) variables_.setString(name, result);
}

void CVelmira::tagDebug(const CScriptBlock& tag) {
    if (tag.hasAttribute("mode")) log_.setMode(atoi32(tag.attribute("mode")));
    if (tag.hasAttribute("level")) log_.setLevel(atoi32(tag.attribute("level")));
    // (In mode 2 the debugger link is opened here once it exists; until then the pending
    // debug text is kept, capped.)
    if (tag.hasAttribute("server")) {
        const std::int32_t port = atoi32(tag.attribute("server"));
        if (port >= 1024 && port <= 49151)
            logTag(2, tag, "The debug HTTP server is not available yet.");
    }
}

void CVelmira::tagDebugPrint(const CScriptBlock& tag) {
    log(atoi32(tag.attribute("level")), "%s(%d): %s", caret_.file.c_str(), tag.line,
        tag.attribute("data").c_str());
}

void CVelmira::tagDebugReload(const CScriptBlock& tag) {
    reloadScenarios();
    if (tag.attribute("dialog") != "0" && messageBox_)
        messageBox_->show("デバッグ",
                          "読み込み済みのスクリプトを全て破棄し、\n現在のスクリプトを再読み込みしま"
                          "した。\nスクリプトを編集した場合は、\n実行位置がずれることによって、\n"
                          "異常な動作になることがあります。",
                          MessageIcon::None);
}

void CVelmira::tagCaption(const CScriptBlock& tag) {
    caption_ = tag.attribute("data");
}

void CVelmira::tagOpenBrowser(const CScriptBlock& tag) {
    const std::string url = toUtf8(tag.attribute("url"));
    if (!isWebAddress(url)) {
        logTag(1, tag, "openbrowser opens only http:// and https:// addresses.");
        return;
    }
    if (urlOpener_ && urlOpener_(url)) logTag(2, tag, "The browser could not be opened.");
}

void CVelmira::tagReset(const CScriptBlock&) {
    saveData_->save(false, false, "");
    start(true);
    variables_.clearGameVariables();
}

void CVelmira::tagFile(const CScriptBlock& tag) {
    const std::string& command = tag.attribute("command");
    const std::string saveFolder = systemSaveFolder();
    if (command == "copy") {
        const FileCommandError error =
            fileCopy(tag.attribute("src"), tag.attribute("dst"), saveFolder);
        if (error != FileCommandError::None)
            logTag(1, tag, engineText(fileCommandErrorText(error)));
    } else if (command == "delete") {
        fileDelete(tag.attribute("target"), saveFolder);
    } else if (command == "clear_cache") {
        clearArchiveCaches();
    }
}

void CVelmira::tagKeyconfig(const CScriptBlock& tag) {
    keyconfigTag(tag, log_, keyConfig_);
}

void CVelmira::tagMouse(const CScriptBlock& tag) {
    mouseTag(tag, input_, cursor_, *cursorControl_, now_);
}

}  // namespace velmira
