#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "input/input.h"

namespace velmira {

// A point on the stage (game screen) in stage pixels.
struct StagePoint {
    float x = 0.0f;
    float y = 0.0f;
};

// The engine's input: the key table with the queries the engine, the layers and Lua ask,
// the per-frame overrides that scripts set, the wheel notches from the window, and the
// pointer in stage coordinates.
//
// Each frame the engine calls update(now) (before its state logic, not while a dialog owns
// the keyboard); the window calls onWheel for every wheel message and the stage calls
// setStageTransform whenever it fits itself to the window.
class CVelmiraInput : public CInput {
public:
    // Override bits (overrideKey): a non-zero override answers each query from its bit.
    enum OverrideBit : std::int32_t {
        kOverridePush = 0x01,
        kOverrideDown = 0x02,
        kOverrideDownEdge = 0x04,
        kOverrideUpEdge = 0x08,
        kOverrideDecide = 0x10,
    };

    explicit CVelmiraInput(IInputDevice& device) : CInput(device) {}

    // The per-frame read, then the overrides and taken clicks of the last frame are dropped.
    void update(std::uint32_t now) override;
    void clear() override;

    // Queries, code -> bool. Without an override a key counts only while the window is in
    // the foreground, and buttons 1 and 2 only while the pointer is over the client area.
    // For the wheel codes a true answer from isPush, isDown or isDownEdge consumes the notch.
    bool isPush(std::int32_t code);      // pressed in this frame, or in its repeat phase
    bool isDown(std::int32_t code);      // down in any way
    bool isDownEdge(std::int32_t code);  // pressed in this frame
    bool isUpEdge(std::int32_t code);    // released in this frame
    // The decide test: the release for a keyboard key with the release-fires flag, else the
    // press.
    bool isDecide(std::int32_t code);
    // The decide test of advancing a click wait: isDecide, except that while a click wait with
    // key repeat runs, a held keyboard key also decides in every frame of its repeat phase.
    // Every other action fires once per press.
    bool isAdvance(std::int32_t code);
    // The trigger test of clickable layers: isDecide, answered true once per frame and code
    // so that only the topmost layer under the pointer takes a click.
    bool takeClick(std::int32_t code);

    // Forces the answers for `code` in the current frame (until the next update).
    void overrideKey(std::int32_t code, std::int32_t status);
    std::int32_t overrideOf(std::int32_t code) const;
    // Keyboard codes 0-255: decide on release instead of press.
    void setReleaseFires(std::int32_t code, bool releaseFires);
    // Told by the engine whenever its state changes: true while a click wait (state 1) with
    // key repeat is in progress.
    void setClickWaitRepeat(bool on) { clickWaitRepeat_ = on; }
    bool clickWaitRepeat() const { return clickWaitRepeat_; }
    // A wheel message from the window: exactly +120 presses code 136, exactly -120 code 137,
    // any other delta is ignored. The press stays until a query reads it.
    void onWheel(std::int32_t delta);

    // Window pixels -> stage pixels: stage = (window - offset) x scale, where scale is the
    // stage-to-window factor's inverse.
    void setStageTransform(float scale, float offsetX, float offsetY);
    float stageScale() const { return stageScale_; }
    StagePoint windowToStage(float x, float y) const;
    // Stage pixels -> window pixels, rounded to the nearest pixel.
    void stageToWindow(float x, float y, std::int32_t& windowX, std::int32_t& windowY) const;
    // The pointer in stage pixels; mousePosition() truncated towards minus infinity.
    StagePoint mousePosition();
    void mousePixel(std::int32_t& x, std::int32_t& y);

private:
    bool enabled(std::int32_t code);
    bool consumeWheel(std::int32_t code, bool answer);

    std::array<std::int32_t, keycode::kCount> overrides_{};
    std::bitset<keycode::kKeyboardCount> releaseFires_;
    std::bitset<keycode::kCount> clickTaken_;
    bool clickWaitRepeat_ = false;
    float stageScale_ = 1.0f;
    float offsetX_ = 0.0f;
    float offsetY_ = 0.0f;
};

}  // namespace velmira
