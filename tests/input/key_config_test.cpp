/*
 * Tests CVelmiraKeyConfig by feeding key and wheel events into a CInputDeviceState, advancing a
 * CVirtualClock and updating CVelmiraInput once per frame, then asking the config which actions
 * fired or are held. Bindings are also changed through keyconfigTag, which reports problems to a
 * RecordingTagLog, and are saved and loaded through CSerializer. A wheel notch is consumed by the
 * first action query that claims it, so tests that list actions must query them in a fixed
 * ascending order.
 */
#include "input/key_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tag_log.h"
#include "input/input_tags.h"
#include "input/velmira_input.h"
#include "platform/headless/virtual_clock.h"
#include "save/serializer.h"
#include "script/script_block.h"

namespace velmira {
namespace {

// Records each message as one string, "level text" or "level [tag name] message", so a test can
// compare the whole log with a single EXPECT_EQ.
class RecordingTagLog : public ITagLog {
public:
    void log(int level, std::string_view text) override {
        lines.push_back(std::to_string(level) + " " + std::string(text));
    }
    void logTag(int level, const CScriptBlock& tag, std::string_view message) override {
        lines.push_back(std::to_string(level) + " [" + tag.name + "] " + std::string(message));
    }
    std::vector<std::string> lines;
};

// Builds a script block with the given name and sets each attribute in list order.
CScriptBlock tagOf(std::string name, std::vector<std::pair<std::string, std::string>> attrs) {
    CScriptBlock tag(std::move(name), 1);
    for (auto& [key, value] : attrs)
        tag.setAttribute(key, value);
    return tag;
}

class KeyConfigTest : public ::testing::Test {
protected:
    // One frame in which exactly `codes` are pressed (and every other key is up).
    void pressOnly(std::vector<std::int32_t> codes) {
        // Releasing every code from 0 to 255 and updating first means the second update sees the
        // listed codes as new presses, not as keys held over from the previous call.
        clock.advance(16);
        for (std::int32_t code = 0; code < 256; ++code)
            device.apply({InputEventType::KeyUp, code});
        input.update(clock.now());
        for (std::int32_t code : codes) {
            // Wheel codes are not device keys: each one becomes a single onWheel notch of +120 or
            // -120.
            if (code == keycode::kWheelUp) {
                input.onWheel(120);
            } else if (code == keycode::kWheelDown) {
                input.onWheel(-120);
            } else {
                device.apply({InputEventType::KeyDown, code});
            }
        }
        clock.advance(16);
        input.update(clock.now());
    }
    // Queries actions 0 through 16 in ascending order. Because isTriggered can consume a wheel
    // notch, this order decides which action gets the notch, and a second call in the same frame
    // can return a different list.
    std::vector<std::int32_t> triggered() {
        std::vector<std::int32_t> actions;
        for (std::int32_t a = 0; a <= 16; ++a)
            if (config.isTriggered(a)) actions.push_back(a);
        return actions;
    }

    // The declaration order is the construction order: input is built over device, and config is
    // built over input.
    CVirtualClock clock;
    CInputDeviceState device;
    CVelmiraInput input{device};
    CVelmiraKeyConfig config{input};
    RecordingTagLog log;
};

TEST_F(KeyConfigTest, DefaultKeysFireTheirActions) {
    struct Case {
        std::int32_t code;
        std::vector<std::int32_t> actions;
    };
    // Each row pairs a key code with the sorted list of actions it must fire on its own. Code 90
    // fires nothing, and codes 16 and 152 expect the same list.
    const Case cases[] = {
        {1, {0, 4, 10, 13}},           {13, {0, 4, 10, 13}},
        {2, {1, 2, 4, 6, 10, 11, 13}}, {27, {1, 2, 4, 6, 10, 11, 13}},
        {32, {3, 4, 10, 11, 13}},      {38, {4, 5, 7, 10, 11, 13}},
        {40, {4, 8, 10, 11, 13}},      {65, {4, 9, 10, 11, 13}},
        {16, {4, 10, 11, 12, 13}},     {17, {4, 10, 11, 13, 14}},
        {152, {4, 10, 11, 12, 13}},    {90, {}},
    };
    for (const Case& c : cases) {
        // pressOnly releases everything first, so each row is checked independently of the rows
        // before it.
        pressOnly({c.code});
        EXPECT_EQ(triggered(), c.actions) << "key " << c.code;
    }
}

TEST_F(KeyConfigTest, OneWheelNotchFiresOnlyTheFirstActionThatAsks) {
    // Wheel down: decide (0) takes the notch; backlog scroll down (8) no longer sees it.
    pressOnly({keycode::kWheelDown});
    EXPECT_TRUE(config.isTriggered(action::kDecide));
    // The second query in the same frame is false because the first query consumed the notch.
    EXPECT_FALSE(config.isTriggered(action::kDecide));
    EXPECT_FALSE(config.isTriggered(action::kBacklogDown));
    // Wheel up opens the backlog.
    pressOnly({keycode::kWheelUp});
    // Of actions 0 to 16, only 4 claims a wheel-up notch.
    EXPECT_EQ(triggered(), (std::vector<std::int32_t>{4}));
}

TEST_F(KeyConfigTest, AltEnterDoesNotDecide) {
    pressOnly({164, 13});  // left Alt with Enter
    EXPECT_FALSE(config.isTriggered(action::kDecide));
    // Code 164 together with 1 still decides, so only the combination of 164 with 13 is filtered
    // out.
    pressOnly({164, 1});
    EXPECT_TRUE(config.isTriggered(action::kDecide));
}

TEST_F(KeyConfigTest, KeyRepeatInAClickWaitAdvancesOnly) {
    // Enter held past the repeat delay while a click wait with key repeat runs: it keeps
    // advancing, but the mode actions it is bound to fire only on its press.
    input.setClickWaitRepeat(true);
    pressOnly({13});
    EXPECT_EQ(triggered(), (std::vector<std::int32_t>{0, 4, 10, 13}));
    // No key-up event is sent, so 13 stays down for 700 ms. After the update only action 0
    // repeats, and the others bound to 13 stay quiet.
    clock.advance(700);
    input.update(clock.now());
    EXPECT_EQ(triggered(), (std::vector<std::int32_t>{0}));
}

TEST_F(KeyConfigTest, ControlSkipIsHeldWhileCtrlIsDown) {
    pressOnly({163});  // right Ctrl
    // After 700 ms the key counts as held, and isTriggered stays false because there is no new
    // press in this frame.
    clock.advance(700);
    input.update(clock.now());
    EXPECT_TRUE(config.isHeld(action::kControlSkip));
    EXPECT_FALSE(config.isTriggered(action::kControlSkip));
    // An empty list releases every key, which ends the hold.
    pressOnly({});
    EXPECT_FALSE(config.isHeld(action::kControlSkip));
}

TEST_F(KeyConfigTest, KeyconfigTagRebindsAnAction) {
    // Setting role 0 replaces its whole binding, so the wheel-down notch and code 1 stop deciding.
    keyconfigTag(tagOf("keyconfig", {{"role", "0"}, {"keys", "13"}}), log, config);
    pressOnly({keycode::kWheelDown});
    EXPECT_FALSE(config.isTriggered(action::kDecide));
    pressOnly({1});
    EXPECT_FALSE(config.isTriggered(action::kDecide));
    pressOnly({13});
    EXPECT_TRUE(config.isTriggered(action::kDecide));

    // The space after a comma is accepted. Code 136 ends up as the wheelUp flag, not as an entry
    // in the key set.
    keyconfigTag(tagOf("keyconfig", {{"role", "15"}, {"keys", "70,136, 71"}}), log, config);
    const auto& avoid = config.bindings().at(action::kAvoidOn);
    EXPECT_EQ(avoid.keys, (std::set<std::int32_t>{70, 71}));
    EXPECT_TRUE(avoid.wheelUp);
    EXPECT_FALSE(avoid.wheelDown);

    // A role given without keys clears that action to an empty Binding. None of the three calls
    // writes to the log.
    keyconfigTag(tagOf("keyconfig", {{"role", "4"}}), log, config);
    EXPECT_EQ(config.bindings().at(action::kEndHide), CKeyConfig::Binding{});
    EXPECT_TRUE(log.lines.empty());

    // reset restores the full default table, undoing every rebinding made above.
    config.reset();
    EXPECT_EQ(config.bindings(), CKeyConfig::defaults());
}

TEST_F(KeyConfigTest, KeyconfigWithoutRoleIsAnError) {
    // With no role attribute the tag logs one level-1 line and leaves every binding at its
    // default.
    keyconfigTag(tagOf("keyconfig", {{"keys", "13"}}), log, config);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{std::string("1 [keyconfig] ") + kKeyconfigRoleMissing}));
    EXPECT_EQ(config.bindings(), CKeyConfig::defaults());
}

TEST_F(KeyConfigTest, SavesAndLoadsTheBindings) {
    // Role 42 lies outside actions 0 to 16, and code 300 lies above 255. Whatever the config keeps
    // of them must still compare equal after loading.
    keyconfigTag(tagOf("keyconfig", {{"role", "0"}, {"keys", "13,137"}}), log, config);
    keyconfigTag(tagOf("keyconfig", {{"role", "42"}, {"keys", "300"}}), log, config);
    CSerializer writer;
    // The object id 65 passed to writeObject must match the id that readObject asks for.
    writer.writeObject(65, config);
    // The reader is built over the finished bytes in kTrailerTable mode, the same mode used for
    // the damaged records below.
    CSerializer reader(writer.finish(), CSerializer::kTrailerTable);

    CVelmiraKeyConfig loaded(input);
    ASSERT_TRUE(reader.readObject(65, loaded));
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(loaded.bindings(), config.bindings());
}

// Writes a key configuration record that claims more than it holds.
struct DamagedRecord : ISerializable {
    // Selects the damage: 0 writes a record count with no records behind it, and 1 writes one
    // record whose key set is shorter than its count.
    int kind = 0;
    void serialize(CSerializer& s) const override {
        if (kind == 0) {
            // Claims 1000 entries under kFieldKeys and writes none.
            s.writeUInt(CVelmiraKeyConfig::kFieldKeys, 1000);  // no entries follow
        } else {
            // Writes one entry with action 0 and a key-set count of 500, but only one code (13)
            // follows.
            s.writeUInt(CVelmiraKeyConfig::kFieldKeys, 1);
            s.writeInt(0, 0);
            s.writeUInt(0, 500);  // a key set of 500 codes with none there
            s.writeInt(0, 13);
        }
    }
    // Left empty because this type is only ever written, never read back.
    void deserialize(CSerializer&) override {}
};

TEST_F(KeyConfigTest, DamagedRecordLeavesTheConfigurationAlone) {
    for (int kind : {0, 1}) {
        DamagedRecord damaged;
        damaged.kind = kind;
        CSerializer writer;
        writer.writeObject(65, damaged);
        CSerializer reader(writer.finish(), CSerializer::kTrailerTable);
        CVelmiraKeyConfig loaded(input);
        // The return value of readObject is not checked; the test relies on reader.failed() and on
        // the bindings instead.
        reader.readObject(65, loaded);
        EXPECT_TRUE(reader.failed()) << kind;
        // A record that fails to read must not be applied even in part: loaded keeps the default
        // bindings.
        EXPECT_EQ(loaded.bindings(), CKeyConfig::defaults()) << kind;
    }
}

}  // namespace
}  // namespace velmira
