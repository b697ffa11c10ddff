#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "save/serializable.h"

namespace velmira {

class CVelmiraInput;

// The numbered actions of the key configuration, as the engine's mode logic uses them.
namespace action {
inline constexpr std::int32_t kDecide = 0;               // advance a click wait, skip
inline constexpr std::int32_t kRightClick = 1;           // open the right-click menu
inline constexpr std::int32_t kLeaveRightClick = 2;      // leave the right-click menu
inline constexpr std::int32_t kHide = 3;                 // hide the message layers
inline constexpr std::int32_t kEndHide = 4;              // end the hide mode
inline constexpr std::int32_t kBacklog = 5;              // open the backlog
inline constexpr std::int32_t kCloseBacklog = 6;         // close the backlog
inline constexpr std::int32_t kBacklogUp = 7;            // backlog: scroll up
inline constexpr std::int32_t kBacklogDown = 8;          // backlog: scroll down
inline constexpr std::int32_t kAutomodeOn = 9;           // automode on
inline constexpr std::int32_t kAutomodeOffByClick = 10;  // automode off with stopbyclick
inline constexpr std::int32_t kAutomodeOff = 11;         // automode off otherwise
inline constexpr std::int32_t kCommandSkipOn = 12;       // command skip on
inline constexpr std::int32_t kCommandSkipOff = 13;      // command skip off
inline constexpr std::int32_t kControlSkip = 14;         // control skip while held
inline constexpr std::int32_t kAvoidOn = 15;             // avoid on
inline constexpr std::int32_t kAvoidOff = 16;            // avoid off
}  // namespace action

// Maps actions to the keys (and wheel directions) that fire them.
class CKeyConfig {
public:
    struct Binding {
        std::set<std::int32_t> keys;
        bool wheelUp = false;
        bool wheelDown = false;
        bool operator==(const Binding&) const = default;
    };
    using Bindings = std::map<std::int32_t, Binding>;

    // Starts with the default table. The input stays owned by the caller.
    explicit CKeyConfig(CVelmiraInput& input);
    virtual ~CKeyConfig();

    // The default table.
    void reset();
    // The action fired in this frame: a wheel notch it listens to, or the decide test of
    // any of its keys. Enter does not fire while Alt is held (Alt+Enter is the window's).
    bool isTriggered(std::int32_t action);
    // Any key of the action is down (control skip).
    bool isHeld(std::int32_t action);

    // Empties the action's keys and clears both of its wheel flags.
    void clearAction(std::int32_t action);
    // Adds a key; the wheel codes 136 and 137 set the wheel flags instead.
    void addKey(std::int32_t action, std::int32_t code);

    const Bindings& bindings() const { return bindings_; }
    void setBindings(Bindings bindings) { bindings_ = std::move(bindings); }
    static const Bindings& defaults();

protected:
    CVelmiraInput& input_;
    Bindings bindings_;
};

// The key configuration saved with every game: field 1 the key sets (count, then per
// action its number and its key set), fields 2 and 3 the actions that fire on a wheel notch
// up and down.
class CVelmiraKeyConfig : public CKeyConfig, public ISerializable {
public:
    static constexpr std::uint32_t kFieldKeys = 1;
    static constexpr std::uint32_t kFieldWheelUp = 2;
    static constexpr std::uint32_t kFieldWheelDown = 3;

    explicit CVelmiraKeyConfig(CVelmiraInput& input) : CKeyConfig(input) {}
    CVelmiraKeyConfig(const CVelmiraKeyConfig&) = delete;
    CVelmiraKeyConfig& operator=(const CVelmiraKeyConfig&) = delete;

    void serialize(CSerializer& serializer) const override;
    // Replaces the bindings with the stored ones. Damaged data (serializer.failed())
    // leaves the configuration as it was.
    void deserialize(CSerializer& serializer) override;
};

}  // namespace velmira
