// The tags that set the engine's modes: automode, skip, already-read, hide, the right-click
// menu, avoid, and `exec`.

#include <string>
#include <vector>

#include "common/int32.h"
#include "engine/velmira.h"

namespace velmira {

namespace {

using namespace engine_state;

// Every comma splits and empty pieces are kept without trimming. "a,,b" gives "a", "", "b" and
// "a," gives "a", "". Empty text gives no items at all.
std::vector<std::string> splitCommas(std::string_view text) {
    std::vector<std::string> items;
    if (text.empty()) return items;
    while (true) {
        const std::size_t comma = text.find(',');
        items.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return items;
}

// A switch attribute: false only when the value is exactly "0" (absent counts as true).
bool isOn(const CScriptBlock& tag, std::string_view name) {
    return tag.attribute(name) != "0";
}

}  // namespace

void CVelmira::tagAutomode(const CScriptBlock& tag) {
    // With a layer attribute the indicator is enabled on that layer. Without one it is disabled
    // with an empty name.
    if (tag.hasAttribute("layer"))
        messageLayers_->setAutomodeIndicator(true, tag.attribute("layer"));
    else
        messageLayers_->setAutomodeIndicator(false, std::string());
    // Each of these three settings changes only when its attribute is present, so an earlier value
    // survives a tag that omits it.
    if (tag.hasAttribute("stopbyclick")) automodeStopByClick_ = isOn(tag, "stopbyclick");
    if (tag.hasAttribute("stopbystop")) automodeStopByStop_ = isOn(tag, "stopbystop");
    if (tag.hasAttribute("syncse")) syncSeChannels_ = splitCommas(tag.attribute("syncse"));
    // allow="0" first turns automode off, through setAutomode with both flags false, and only then
    // forbids it.
    if (!isOn(tag, "allow")) {
        setAutomode(false, false);
        automodeAllowed_ = false;
    } else {
        automodeAllowed_ = true;
    }
}

void CVelmira::tagSkip(const CScriptBlock& tag) {
    // allow is always rewritten, so a bare skip tag re-enables skipping, while unread keeps its
    // value unless given.
    skipAllowed_ = isOn(tag, "allow");
    if (tag.hasAttribute("unread")) unreadSkipAllowed_ = isOn(tag, "unread");
}

void CVelmira::tagAlreadyRead(const CScriptBlock& tag) {
    alreadyReadTracking_ = isOn(tag, "mode");
}

void CVelmira::tagHide(const CScriptBlock& tag) {
    hideAllowed_ = isOn(tag, "allow");
    // The hidden layer list is replaced only when window is given.
    if (tag.hasAttribute("window")) hiddenLayers_ = splitCommas(tag.attribute("window"));
}

void CVelmira::tagRclick(const CScriptBlock& tag) {
    rclickAllowed_ = isOn(tag, "allow");
    if (tag.hasAttribute("file")) rclickFile_ = tag.attribute("file");
}

void CVelmira::tagAvoid(const CScriptBlock& tag) {
    avoidFile_ = tag.attribute("file");
    avoidWindowButtonMode_ = atoi32(tag.attribute("windowbutton"));
}

void CVelmira::tagExec(const CScriptBlock& tag) {
    const std::string& command = tag.attribute("command");
    const bool hasMode = tag.hasAttribute("mode");
    // These three commands only raise a request flag here. The caret then enters kWaiting with a
    // deadline of now_, and the tag itself does no more.
    if (command == "rclick" || command == "hide" || command == "backlog") {
        (command == "rclick" ? rclickRequest_
         : command == "hide" ? hideRequest_
                             : backlogRequest_) = true;
        caret_.waitUntil = now_;
        setState(kWaiting);
    } else if (command == "automode") {
        // Without mode, automode turns on, while mode="0" turns it off.
        setAutomode(!hasMode || isOn(tag, "mode"), true);
    } else if (command == "skip") {
        // Without mode the command toggles commandSkip_, so two bare skip commands return to the
        // start.
        setCommandSkip(hasMode ? isOn(tag, "mode") : !commandSkip_, true);
    } else if (command == "fullscreen" || command == "minimize") {
        // The main window toggles fullscreen or minimises; without a window nothing happens.
        if (windowCommand_) windowCommand_(command);
    }
}

}  // namespace velmira
