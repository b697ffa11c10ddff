#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/frame_pacer.h"
#include "app/screen_saver_guard.h"
#include "app/screenshot.h"
#include "app/window_aspect.h"
#include "platform/input_events.h"
#include "platform/window.h"

namespace velmira {

class CVelmira;
class IMessageBox;

// The windowed frame loop: every pending window event is handled first, then one frame is
// run — the pacer waits (real sleeps on the system clock), the engine updates, and the
// frame is shown unless it is late. State 14 ends the loop, and so does the close button
// when nothing in the scenario handles it.
class CWindowRunner {
public:
    struct Settings {
        std::int32_t gameWidth = 800;   // the game screen, ini.Width
        std::int32_t gameHeight = 600;  // ini.Height
        bool fixedAspect = false;       // ini.FixedAspectRatio
        bool screenSaver = false;       // ini.ScreenSaver
    };

    CWindowRunner(IWindow& window, CVelmira& engine, CInputDeviceState& device, Settings settings);

    // Handles one window event; true when it ends the run (a screen saver that input ends).
    bool handle(const WindowEvent& event);
    // One frame; true when the engine asked to exit.
    bool frame();
    // Events and frames until the game ends.
    void run();

    const CFps& pacer() const { return pacer_; }
    // --screenshot requests, written after the draw of their frame (frames count from 1).
    void setScreenshots(std::vector<LauncherOptions::Screenshot> requests) {
        screenshots_ = CScreenshotRequests(std::move(requests));
    }
    bool screenshotsFailed() const { return screenshots_.failed(); }

private:
    void onResized(std::int32_t width, std::int32_t height);
    void toggleFullscreen();

    IWindow& window_;
    CVelmira& engine_;
    CInputDeviceState& device_;
    Settings settings_;
    CFps pacer_;
    CFixedAspect aspect_;
    CScreenSaverGuard screenSaver_;
    std::int32_t clientWidth_ = 0;
    std::int32_t clientHeight_ = 0;
    std::string caption_;
    bool captionSet_ = false;
    CScreenshotRequests screenshots_{{}};
    std::int64_t frameNumber_ = 0;
};

// Runs the game in a window: creates the window (ini.Width x ini.Height, style from
// ini.Frameless and ini.Resizable), the engine and its boot, then the loop. Returns the exit
// status: 0 when the game ends, 1 when the window cannot be made (no display: a message on
// standard error) or the boot fails.
int runWindowed(const LauncherOptions& options, IMessageBox& messageBox,
                std::unique_ptr<IWindow> window);

}  // namespace velmira
