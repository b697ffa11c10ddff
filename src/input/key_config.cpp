/*
 * Holds the action-to-key table. It covers a default table built once, per-frame queries that ask
 * CVelmiraInput whether an action fires or is held, and the edits the keyconfig tag uses. It also
 * saves and loads the table. Wheel directions are kept as per-action flags, not as key codes, both
 * in memory and in the saved record.
 */
#include "input/key_config.h"

#include <initializer_list>
#include <vector>

#include "input/velmira_input.h"
#include "save/serializer.h"

namespace velmira {

namespace {

CKeyConfig::Bindings makeDefaults() {
    // Codes 139-154 have no standard keyboard key; scripts reach them through overrides
    // and injected states.
    const std::set<std::int32_t> endModes{1,  13,  2,   27,  32,  38,  40,  65, 16,
                                          17, 139, 154, 151, 153, 143, 152, 140};
    const std::set<std::int32_t> automodeOff{2,   27,  32,  38,  40,  65,  16, 17,
                                             139, 154, 151, 153, 143, 152, 140};
    const std::set<std::int32_t> cancel{2, 27, 139};
    CKeyConfig::Bindings b;
    // Each Binding is {keys, wheelUp, wheelDown}. For example, kDecide is keys 1 and 13 plus a
    // notch down, and kBacklog is 38 and 151 plus a notch up.
    b[action::kDecide] = {{1, 13}, false, true};
    b[action::kRightClick] = {cancel, false, false};
    b[action::kLeaveRightClick] = {cancel, false, false};
    b[action::kHide] = {{32, 154}, false, false};
    b[action::kEndHide] = {endModes, true, true};
    b[action::kBacklog] = {{38, 151}, true, false};
    b[action::kCloseBacklog] = {cancel, false, false};
    b[action::kBacklogUp] = {{38, 151}, true, false};
    b[action::kBacklogDown] = {{40, 153}, false, true};
    b[action::kAutomodeOn] = {{65, 143}, false, false};
    b[action::kAutomodeOffByClick] = {endModes, true, true};
    b[action::kAutomodeOff] = {automodeOff, true, false};
    b[action::kCommandSkipOn] = {{16, 152}, false, false};
    b[action::kCommandSkipOff] = {endModes, true, true};
    b[action::kControlSkip] = {{17, 140}, false, false};
    // Avoid on and off have no keys and no wheel, so they never trigger until a script binds them.
    b[action::kAvoidOn] = {};
    b[action::kAvoidOff] = {};
    return b;
}

}  // namespace

const CKeyConfig::Bindings& CKeyConfig::defaults() {
    static const Bindings table = makeDefaults();
    return table;
}

// Each configuration copies the defaults, so later edits never change the shared table.
CKeyConfig::CKeyConfig(CVelmiraInput& input) : input_(input), bindings_(defaults()) {}

CKeyConfig::~CKeyConfig() = default;

void CKeyConfig::reset() {
    bindings_ = defaults();
}

bool CKeyConfig::isTriggered(std::int32_t actionNumber) {
    // find, unlike operator[], adds no entry for an unknown action.
    const auto it = bindings_.find(actionNumber);
    if (it == bindings_.end()) return false;
    const Binding& b = it->second;
    // isDecide on a wheel code sets that code back to up once it answers true. A single notch
    // therefore fires only the first action queried for it in a frame.
    if (b.wheelUp && input_.isDecide(keycode::kWheelUp)) return true;
    if (b.wheelDown && input_.isDecide(keycode::kWheelDown)) return true;
    // Key repeat advances click waits only: a held key must not toggle a mode every frame.
    const bool advancing = actionNumber == action::kDecide;
    for (const std::int32_t code : b.keys) {
        // Alt+Enter is skipped key by key, so another key of the same action can still fire.
        if (code == keycode::kEnter && input_.isDown(keycode::kAlt)) continue;
        if (advancing ? input_.isAdvance(code) : input_.isDecide(code)) return true;
    }
    return false;
}

bool CKeyConfig::isHeld(std::int32_t actionNumber) {
    const auto it = bindings_.find(actionNumber);
    if (it == bindings_.end()) return false;
    for (const std::int32_t code : it->second.keys)
        if (input_.isDown(code)) return true;
    return false;
}

void CKeyConfig::clearAction(std::int32_t actionNumber) {
    // operator[] creates the entry, so clearing an action number that was absent adds an empty
    // binding.
    bindings_[actionNumber] = Binding{};
}

void CKeyConfig::addKey(std::int32_t actionNumber, std::int32_t code) {
    Binding& b = bindings_[actionNumber];
    if (code == keycode::kWheelUp)
        b.wheelUp = true;
    else if (code == keycode::kWheelDown)
        b.wheelDown = true;
    else
        b.keys.insert(code);
}

void CVelmiraKeyConfig::serialize(CSerializer& s) const {
    std::vector<std::int32_t> wheelUp, wheelDown;
    // The count goes under kFieldKeys and every per-action value under field 0. deserialize reads
    // them back in this same order.
    s.writeUInt(kFieldKeys, static_cast<std::uint32_t>(bindings_.size()));
    for (const auto& [number, binding] : bindings_) {
        s.writeInt(0, number);
        s.writeIntSet(0, binding.keys);
        // The wheel flags are gathered into lists of action numbers and written after all actions,
        // as fields 2 and 3.
        if (binding.wheelUp) wheelUp.push_back(number);
        if (binding.wheelDown) wheelDown.push_back(number);
    }
    s.writeIntSet(kFieldWheelUp, wheelUp);
    s.writeIntSet(kFieldWheelDown, wheelDown);
}

void CVelmiraKeyConfig::deserialize(CSerializer& s) {
    std::uint32_t count = 0;
    // If the count cannot be read, the function returns with bindings_ unchanged.
    if (!s.readCount(kFieldKeys, count, 8)) return;
    Bindings loaded;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t number = 0;
        std::set<std::int32_t> keys;
        // A failed read marks the serializer failed and returns before bindings_ is touched.
        if (!s.getU32(number) || !s.readIntSet(0, keys)) {
            s.setFailed();
            return;
        }
        loaded[static_cast<std::int32_t>(number)].keys = std::move(keys);
    }
    // A wheel field that is present but unreadable spoils the record; a missing one
    // means no action listens to that wheel direction.
    std::vector<std::int32_t> wheelUp, wheelDown;
    if (s.hasField(kFieldWheelUp) && !s.readIntSet(kFieldWheelUp, wheelUp)) return;
    if (s.hasField(kFieldWheelDown) && !s.readIntSet(kFieldWheelDown, wheelDown)) return;
    for (const std::int32_t number : wheelUp)
        loaded[number].wheelUp = true;
    for (const std::int32_t number : wheelDown)
        loaded[number].wheelDown = true;
    // Only here does the loaded table replace the current one, so every early return keeps the old
    // configuration. No defaults are merged into what was loaded.
    bindings_ = std::move(loaded);
}

}  // namespace velmira
