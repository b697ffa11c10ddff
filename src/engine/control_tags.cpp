// The tags that steer execution: jumps, calls, waits, conditions, macros.

#include <algorithm>
#include <string>
#include <vector>

#include "common/charset.h"
#include "common/int32.h"
#include "engine/message_host.h"
#include "engine/sound_host.h"
#include "engine/velmira.h"
#include "script/scenario.h"
#include "script/tag_line_form.h"

namespace velmira {

namespace {

using namespace engine_state;

// The place-not-found error of jumps and calls.
std::string placeNotFound() {
    // The fixed message is passed through engineText, so it reaches the log in the scenario
    // charset.
    return engineText("指定された場所は見つかりません。");
}

}  // namespace

// Only the position changes; the next block run is the one at the index in the hidden attribute.
void CVelmira::tagGoto(const CScriptBlock& tag) {
    caret_.index = atoi32(tag.attribute(kHiddenIndexAttribute));
}

// A non-zero `estimate` leaves the index alone, so execution goes on with the next block. A zero
// one moves the caret to the hidden index.
void CVelmira::tagCondition(const CScriptBlock& tag) {
    if (atoi32(tag.attribute("estimate")) != 0) return;
    if (tag.hasAttribute(kHiddenIndexAttribute)) {
        caret_.index = atoi32(tag.attribute(kHiddenIndexAttribute));
        return;
    }
    // A structure that was never closed (a damaged compiled file, or one built by `tag`)
    // has nowhere to go: the rest of the file is skipped rather than restarting it for ever.
    const CScriptBlocks* blocks = loader_.blocks(caret_.file);
    // An index equal to the block count lies past the last block, so nothing more of this file
    // runs; a file with no loaded blocks gets index 0.
    caret_.index = blocks ? static_cast<std::int32_t>(blocks->size()) : 0;
}

// `data` is split into a tag name followed by name/value pairs. For example, the items image,
// storage, a.png build the tag image with storage="a.png".
void CVelmira::tagTag(const CScriptBlock& tag, bool skipFilter) {
    const std::vector<std::string> items =
        splitTagLineForm(tag.attribute("data"), processCharset());
    // An even count means a name without a value, and it also catches zero items, so items[0]
    // below always exists.
    if (items.size() % 2 == 0) {
        logTag(1, tag, engineText("パラメータが不正です。"));
        return;
    }
    CScriptBlock built(items[0], 0);
    for (std::size_t i = 1; i + 1 < items.size(); i += 2)
        built.setAttribute(items[i], items[i + 1]);
    execTag(built, skipFilter);
}

void CVelmira::tagStop(const CScriptBlock& tag) {
    endOfTextTag(tag, *messageHost_);
    if (caret_.state != kLoading) {
        // The interrupted state is kept as previousState. In kLoading the state is not touched, so
        // loading is never replaced by a stop.
        caret_.previousState = caret_.state;
        caret_.state = kStopped;
        input_.setClickWaitRepeat(false);
        autosaveAtWait();
    }
    if (automodeStopByStop_ && automode_) setAutomode(false, false);
}

void CVelmira::tagJump(const CScriptBlock& tag) {
    // jumpTo takes label before file, while callTo takes file before label. In both, a true result
    // means the place was not found and is logged at level 1.
    if (jumpTo(tag.attribute("label"), tag.attribute("file"))) logTag(1, tag, placeNotFound());
}

void CVelmira::tagCall(const CScriptBlock& tag) {
    if (callTo(tag.attribute("file"), tag.attribute("label"), false))
        logTag(1, tag, placeNotFound());
}

void CVelmira::tagReturn(const CScriptBlock&) {
    // When returnFromCall returns true, the engine is set to kExit instead of going on.
    if (returnFromCall()) setState(kExit);
}

void CVelmira::tagExit(const CScriptBlock&) {
    setState(kExit);
}

bool CVelmira::nextBlockIsPageEnd() {
    // Queued tags run before the file's next block, so a non-empty queue alone decides.
    if (!caret_.queue.empty()) return caret_.queue.front().name == "rp";
    const CScriptBlocks* blocks = loader_.blocks(caret_.file);
    // The index is bounds-checked because tagCondition can set it to the block count, one past the
    // end; that case yields false.
    return blocks && caret_.index >= 0 && static_cast<std::size_t>(caret_.index) < blocks->size() &&
           (*blocks)[static_cast<std::size_t>(caret_.index)].name == "rp";
}

void CVelmira::tagClickWait(const CScriptBlock& tag) {
    endOfTextTag(tag, *messageHost_);
    setState(kClickWait);
}

void CVelmira::tagWait(const CScriptBlock& tag) {
    const std::int32_t input = atoi32(tag.attribute("input"));
    // input="2" makes the whole wait a no-op while skipping, and the state stays as it was.
    if (input == 2 && isSkipping()) return;
    if (!tag.hasAttribute("se")) {
        if (!tag.hasAttribute("video")) {
            const std::int32_t scenario = atoi32(tag.attribute("scenario"));
            if (scenario == 1) {
                caret_.waitText = true;
                messageLayers_->startAppearance(false);
            } else if (scenario == 2) {
                caret_.waitText2 = true;
            } else {
                caret_.waitTime = true;
                // The deadline is relative to now_ in unsigned 32-bit ticks. For example, time=500
                // with now_=1000 gives 1500.
                caret_.waitUntil = static_cast<std::uint32_t>(atoi32(tag.attribute("time"))) + now_;
                // While skipping the text shows at once.
                messageLayers_->startAppearance(isSkipping());
            }
        } else {
            caret_.waitVideo = true;
            caret_.videoName = tag.attribute("video");
        }
    } else {
        const CSoundState& sounds = soundHost_->soundState();
        const auto channel = sounds.channels.find(tag.attribute("se"));
        if (!tag.hasAttribute("time")) {
            caret_.waitSe = true;
            caret_.seChannelName = tag.attribute("se");
            // An unknown channel name is still waited on, with channel number 0.
            caret_.seChannel = channel == sounds.channels.end() ? 0 : channel->second;
        } else {
            // A timed wait on an unknown channel does nothing and leaves the state unchanged.
            if (channel == sounds.channels.end()) return;
            const CSoundManager::CSoundObject* sound = soundHost_->se().find(channel->second);
            // The time counts from when the sound started, not from now; with no sound object the
            // start is 0, so the deadline is the time itself.
            const std::uint32_t started = sound ? sound->player().playStartTick() : 0;
            caret_.waitTime = true;
            caret_.waitUntil = started + static_cast<std::uint32_t>(atoi32(tag.attribute("time")));
            // 0 means "no timed wait", so a sum of 0 becomes 1 to stay a timed wait.
            if (caret_.waitUntil == 0) caret_.waitUntil = 1;
        }
    }
    // input="1" waits in kClickWait; any other value waits in kWaiting.
    setState(input == 1 ? kClickWait : kWaiting);
}

void CVelmira::tagMacroAdd(const CScriptBlock& tag) {
    const std::string& file = tag.attribute("file");
    // A file already in the list is not added again, so the list keeps first-added order with no
    // duplicates.
    if (std::find(macroFiles_.begin(), macroFiles_.end(), file) == macroFiles_.end())
        macroFiles_.push_back(file);
}

void CVelmira::tagMacroDel(const CScriptBlock& tag) {
    const std::string& file = tag.attribute("file");
    // Erase-remove drops every copy of the name; a name not in the list changes nothing.
    macroFiles_.erase(std::remove(macroFiles_.begin(), macroFiles_.end(), file), macroFiles_.end());
}

}  // namespace velmira
