/*
 * Drives a windowed game: runWindowed reads the ini settings and creates the window, the audio and
 * the engine, then hands them to a CWindowRunner whose loop drains window events before each
 * frame. Events go to the device state and the engine, while the window keeps Alt+Enter, Alt+F4,
 * maximise and resize handling for itself. The engine's window commands come back through a
 * handler set in the constructor. The runner holds the window, engine and device state by
 * reference, so they must outlive the loop.
 */
#include "app/window_runner.h"

#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>

#include "app/engine_launch.h"
#include "app/log_file.h"
#include "app/screenshot.h"
#include "app/variable_dump.h"
#include "common/charset.h"
#include "engine/velmira.h"
#include "input/cursor.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "sound/audio_system.h"
#include "value/dynamic_variables.h"

namespace velmira {

namespace {

// Key codes compared against input.code for the window's own shortcuts, and the engine state that
// ends the loop.
constexpr std::int32_t kVkReturn = 13;
constexpr std::int32_t kVkAlt = 18;
constexpr std::int32_t kVkF4 = 115;
constexpr int kEngineExit = 14;

// The engine's cursor calls, carried out by the window.
class CWindowCursorControl : public ICursorControl {
public:
    explicit CWindowCursorControl(IWindow& window) : window_(window) {}
    void showCursor(bool visible) override { window_.showCursor(visible); }
    void warpPointer(std::int32_t x, std::int32_t y) override { window_.warpPointer(x, y); }

private:
    IWindow& window_;
};

}  // namespace

// A non-positive game height leaves the aspect at 0, which makes every aspect correction a no-op.
CWindowRunner::CWindowRunner(IWindow& window, CVelmira& engine, CInputDeviceState& device,
                             Settings settings)
    : window_(window),
      engine_(engine),
      device_(device),
      settings_(settings),
      aspect_(settings.gameHeight > 0
                  ? static_cast<float>(settings.gameWidth) / static_cast<float>(settings.gameHeight)
                  : 0.0f) {
    // The initial client size is the baseline that the first resize event is compared against, and
    // the device state gets the same size.
    window_.clientSize(clientWidth_, clientHeight_);
    device_.setClientSize(clientWidth_, clientHeight_);
    // The engine names window commands; any name other than these two is ignored.
    engine_.setWindowCommandHandler([this](const std::string& command) {
        if (command == "fullscreen") {
            toggleFullscreen();
        } else if (command == "minimize") {
            window_.minimize();
        }
    });
}

bool CWindowRunner::handle(const WindowEvent& event) {
    switch (event.kind) {
        case WindowEvent::Kind::Input: {
            const InputEvent& input = event.input;
            // Input can end the run only in screen saver mode, and the event then goes no further.
            if (settings_.screenSaver && screenSaver_.ends(input)) return true;
            // Alt+Enter and Alt+F4 belong to the window: they are checked before the key
            // reaches the device state (which knows whether Alt is held).
            if (input.type == InputEventType::KeyDown && device_.isKeyDown(kVkAlt)) {
                if (input.code == kVkReturn) {
                    // A true result from onWindowButton means the scenario took the button, so the
                    // default fullscreen toggle is skipped.
                    if (!engine_.onWindowButton(1)) toggleFullscreen();
                } else if (input.code == kVkF4) {
                    engine_.onCloseButton();
                }
            }
            device_.apply(input);
            if (input.type == InputEventType::Wheel) {
                engine_.input().onWheel(input.code);
            } else if (input.type == InputEventType::PointerMove) {
                engine_.cursor().onPointerMoved(engine_.now());
            }
            return false;
        }
        case WindowEvent::Kind::Close:
            engine_.onCloseButton();
            return false;
        case WindowEvent::Kind::Resized:
            onResized(event.width, event.height);
            return false;
        case WindowEvent::Kind::Maximized:
            // A scenario that handles the maximise button keeps the window as it was;
            // otherwise maximising means fullscreen unless the game allows an ordinary
            // maximised window.
            if (engine_.onWindowButton(1)) {
                window_.restore();
            } else if (engine_.variables().getInt("s.enablemaximizedwindow") == 0) {
                window_.restore();
                toggleFullscreen();
            }
            return false;
        case WindowEvent::Kind::Minimized:
            if (engine_.onWindowButton(2)) window_.restore();
            return false;
        case WindowEvent::Kind::Restored:
        case WindowEvent::Kind::Shown:
        case WindowEvent::Kind::Exposed:
            engine_.onWindowExposed();
            return false;
        case WindowEvent::Kind::Hidden:
            return false;
    }
    return false;
}

void CWindowRunner::onResized(std::int32_t width, std::int32_t height) {
    if (settings_.fixedAspect && !window_.isFullscreen()) {
        std::int32_t w = width, h = height;
        // The old size passed here is the last one recorded, which tells correct() which axis the
        // user changed.
        if (aspect_.correct(clientWidth_, clientHeight_, w, h)) {
            // The corrected size comes back as another resize event.
            clientWidth_ = width;
            clientHeight_ = height;
            window_.setClientSize(w, h);
        }
    }
    clientWidth_ = width;
    clientHeight_ = height;
    device_.setClientSize(width, height);
    // The stage takes a frame of the new size and fits itself (and the pointer mapping).
    engine_.onResized();
}

void CWindowRunner::toggleFullscreen() {
    window_.toggleFullscreen();
    // The switch changes what is on screen, so the engine is told the window was exposed.
    engine_.onWindowExposed();
}

bool CWindowRunner::frame() {
    pacer_.wait();
    ControllerState controller;
    // A null controller tells the device state that no controller state was read this frame.
    device_.setController(window_.readController(controller) ? &controller : nullptr);
    engine_.update(pacer_.now());
    // The title is converted from the process charset only on the first frame or when the caption
    // changes.
    if (!captionSet_ || engine_.caption() != caption_) {
        caption_ = engine_.caption();
        captionSet_ = true;
        window_.setTitle(charsetToUtf8Lossy(caption_, processCharset()));
    }
    // The exit state is checked after the update and the title but before drawing, so the final
    // frame is not drawn.
    if (engine_.state() == kEngineExit) return true;
    // A late frame skips its draw but still counts, so screenshot frame numbers follow updates
    // rather than draws.
    if (!pacer_.late()) engine_.draw();
    screenshots_.afterDraw(++frameNumber_, engine_.stage());
    // While the engine skips, the pacer stops throttling and frames run as fast as they can.
    pacer_.setUnthrottled(engine_.isSkipping());
    return false;
}

void CWindowRunner::run() {
    for (;;) {
        WindowEvent event;
        // Every pending event is handled before the frame; an event that ends the run stops the
        // loop without another frame.
        while (window_.pollEvent(event)) {
            if (handle(event)) return;
        }
        if (frame()) return;
    }
}

int runWindowed(const LauncherOptions& options, IMessageBox& messageBox,
                std::unique_ptr<IWindow> window) {
    const CDynamicVariables& ini = CDynamicVariables::instance();
    CWindowRunner::Settings settings;
    settings.gameWidth = ini.getInt("ini.Width", 800);
    settings.gameHeight = ini.getInt("ini.Height", 600);
    settings.fixedAspect = ini.getBool("ini.FixedAspectRatio");
    settings.screenSaver = ini.getBool("ini.ScreenSaver");
    WindowStyle style;
    style.frameless = ini.getBool("ini.Frameless");
    style.resizable = ini.getBool("ini.Resizable");

    CLogFile logFile;
    // A log file that cannot be opened ends the run with status 2 before any window exists.
    if (logFile.openRequested(options.log)) return 2;

    std::string error;
    // create reports failure as true and fills error.
    if (window->create(settings.gameWidth, settings.gameHeight, "", style, error)) {
        if (isNoDisplayError(error)) {
            std::fprintf(stderr, "velmira: %s; use --headless to run without a window\n",
                         error.c_str());
        } else {
            std::fprintf(stderr, "velmira: %s\n", error.c_str());
            messageBox.show("起動エラー",
                            "ウィンドウの生成に失敗しました。\nデスクトップ解像度が低すぎることが"
                            "原因の可能性があります。",
                            MessageIcon::Error);
        }
        // Without an engine, only the application variables can be listed.
        writeRequestedDump(options.dumpVars, nullptr);
        return 1;
    }

    CInputDeviceState device;
    CWindowCursorControl cursor(*window);
    // The sound device; without one (no sound server) sounds play into the null output, so
    // they still end on time.
    const std::unique_ptr<CAudioSystem> audio =
        CAudioSystem::create(CAudioSystem::Output::Device, [](std::string_view line) {
            std::fprintf(stderr, "velmira: %.*s\n", static_cast<int>(line.size()), line.data());
        });
    const LaunchedEngine launched =
        launchEngine(options, messageBox, device, &cursor, logFile, *window, audio.get());
    int status = launched.bootFailed ? 1 : 0;
    if (!launched.bootFailed) {
        CWindowRunner runner(*window, *launched.engine, device, settings);
        runner.setScreenshots(options.screenshots);
        runner.run();
        // The quit path: the window goes away, and with it the game is saved.
        launched.engine->onWindowDestroyed();
        // A failed screenshot or dump turns a successful status into 1 but never overrides an
        // earlier failure.
        if (runner.screenshotsFailed() && status == 0) status = 1;
    }
    if (writeRequestedDump(options.dumpVars, &launched.engine->variables()) && status == 0)
        status = 1;
    return status;
}

}  // namespace velmira
