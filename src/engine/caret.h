#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "save/serializable.h"
#include "script/script_block.h"

namespace velmira {

// The engine states. Tags run only in kRunning; the others say what the engine waits for.
namespace engine_state {
inline constexpr std::int32_t kRunning = 0;
inline constexpr std::int32_t kClickWait = 1;
inline constexpr std::int32_t kTransition = 2;
inline constexpr std::int32_t kStopped = 3;
inline constexpr std::int32_t kWaiting = 4;
inline constexpr std::int32_t kHidden = 5;
inline constexpr std::int32_t kBacklog = 6;
inline constexpr std::int32_t kVideo = 7;
inline constexpr std::int32_t kHttp = 8;
inline constexpr std::int32_t kDialog = 9;
inline constexpr std::int32_t kLoading = 13;
inline constexpr std::int32_t kExit = 14;
}  // namespace engine_state

// The execution position: where the engine is in which file, what it waits for there, and
// the tags queued to run before the next block of the file. The call stack holds copies.
class CCaret : public ISerializable {
public:
    static constexpr std::uint32_t kFieldState = 1;
    static constexpr std::uint32_t kFieldPreviousState = 2;
    static constexpr std::uint32_t kFieldFile = 3;
    static constexpr std::uint32_t kFieldIndex = 4;
    static constexpr std::uint32_t kFieldWaitUntil = 5;  // read only
    static constexpr std::uint32_t kFieldQueue = 6;
    static constexpr std::uint32_t kFieldBlock = 8;

    CCaret() = default;
    CCaret(std::string fileName, std::int32_t blockIndex)
        : file(std::move(fileName)), index(blockIndex) {}
    ~CCaret() override;
    CCaret(const CCaret&) = default;
    CCaret(CCaret&&) = default;
    CCaret& operator=(const CCaret&) = default;
    CCaret& operator=(CCaret&&) = default;

    // A waiting state is written as running (with the state it had as previous state), and
    // a mode state (above 4) as the state it interrupted, so that a restored game runs on.
    void serialize(CSerializer& serializer) const override;
    void deserialize(CSerializer& serializer) override;

    bool anyWaitFlag() const {
        return waitTime || waitText || waitText2 || waitSe || waitVideo || waitTween != 0;
    }
    void clearWaitFlags() {
        waitTime = waitText = waitText2 = waitSe = waitVideo = false;
        waitTween = 0;
    }

    std::string file;
    std::int32_t index = 0;
    std::uint32_t waitUntil = 0;  // 0 = no timed wait
    bool waitTime = false;
    bool waitText = false;
    bool waitText2 = false;
    bool waitSe = false;
    std::string seChannelName;
    std::int32_t seChannel = 0;
    bool waitVideo = false;
    std::string videoName;
    // The tween whose end the wait waits for (a `sync` tween, a transition); 0 = none. Kept
    // with the position, so a wait that a call interrupts still ends when the call returns.
    // Not saved: tweens do not survive a load, and a waiting state is saved as running.
    std::int32_t waitTween = 0;
    std::deque<CScriptBlock> queue;
    CScriptBlock block;
    std::int32_t state = engine_state::kRunning;
    std::int32_t previousState = engine_state::kRunning;
};

}  // namespace velmira
