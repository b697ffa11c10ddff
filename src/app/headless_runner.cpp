#include "app/headless_runner.h"

#include <cstdio>
#include <memory>

#include "app/audio_capture.h"
#include "app/engine_launch.h"
#include "app/frame_pacer.h"
#include "app/log_file.h"
#include "app/screenshot.h"
#include "app/variable_dump.h"
#include "common/charset.h"
#include "engine/velmira.h"
#include "platform/clock.h"
#include "platform/headless/headless_window.h"
#include "platform/headless/null_audio_output.h"
#include "platform/headless/scripted_input.h"
#include "platform/headless/virtual_clock.h"
#include "platform/input_events.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "sound/audio_system.h"
#include "value/dynamic_variables.h"
#include "video/video_clock.h"

namespace velmira {

namespace {

// Installs a virtual clock for the life of the run.
class CClockScope {
public:
    // Video layers wait for the exact frame of each tick, so a frame number always shows the
    // same picture.
    CClockScope() {
        setClock(&clock_);
        setExactVideoFrames(true);
    }
    ~CClockScope() {
        setExactVideoFrames(false);
        setClock(nullptr);
    }

private:
    CVirtualClock clock_;
};

}  // namespace

int runHeadless(const LauncherOptions& options, IMessageBox& messageBox) {
    CScriptedInput script;
    if (options.input) {
        std::string error;
        if (script.load(*options.input, error)) {
            std::fprintf(stderr, "velmira: %s: %s\n", options.input->c_str(), error.c_str());
            return 2;
        }
    }
    CLogFile logFile;
    if (logFile.openRequested(options.log)) return 2;

    CClockScope clockScope;
    CInputDeviceState device;
    // The window gets the game's size fitted to the headless desktop, as a windowed run
    // gets it fitted to the screen; the stage is then fitted into the window.
    const CDynamicVariables& ini = CDynamicVariables::instance();
    CHeadlessWindow window;
    std::string error;
    window.create(ini.getInt("ini.Width", 800), ini.getInt("ini.Height", 600), "", WindowStyle{},
                  error);
    std::int32_t width = 0, height = 0;
    window.clientSize(width, height);
    device.setClientSize(width, height);
    // With --audio-out the sounds play into a null output whose frames are recorded; without
    // it the engine makes its own null output.
    CAudioCapture capture;
    std::unique_ptr<CAudioSystem> audio;
    if (options.audioOut) {
        auto output = std::make_shared<CNullAudioOutput>();
        if (capture.open(*options.audioOut, CAudioSystem::kSampleRate, error)) {
            std::fprintf(stderr, "velmira: %s: %s\n", options.audioOut->c_str(), error.c_str());
            return 2;
        }
        output->setCapture([&capture](const std::int16_t* frames, std::int32_t count) {
            capture.append(frames, count);
        });
        audio = std::make_unique<CAudioSystem>(output);
        if (audio->open(error)) {
            std::fprintf(stderr, "velmira: sound: %s\n", error.c_str());
            return 2;
        }
    }
    LaunchedEngine launched =
        launchEngine(options, messageBox, device, nullptr, logFile, window, audio.get());
    CScreenshotRequests screenshots(options.screenshots);
    CVelmira* engine = launched.engine.get();
    int status = launched.bootFailed ? 1 : 0;
    if (!launched.bootFailed) {
        CFps fps;
        for (std::int64_t frame = 1; !options.frames || frame <= *options.frames; ++frame) {
            fps.wait();
            for (const InputEvent& event : script.eventsFor(static_cast<std::uint32_t>(frame))) {
                device.apply(event);
                if (event.type == InputEventType::Wheel) {
                    engine->input().onWheel(event.code);
                } else if (event.type == InputEventType::PointerMove) {
                    engine->cursor().onPointerMoved(fps.now());
                } else if (event.type == InputEventType::Close) {
                    engine->onCloseButton();
                }
            }
            engine->update(fps.now());
            if (engine->state() == 14) break;
            if (!fps.late()) engine->draw();
            screenshots.afterDraw(frame, engine->stage());
            // Skipping would run frames back to back; on the virtual clock a paced frame
            // costs no time, so the pacer keeps its schedule and the clock still advances
            // by each frame's time: timed waits and tweens end after the same number of
            // frames as without skipping.
        }
    }
    // The quit path: the window goes away, and with it the game is saved.
    if (!launched.bootFailed) engine->onWindowDestroyed();
    if (writeRequestedDump(options.dumpVars, &engine->variables()) && status == 0) status = 1;
    // The engine's players leave the mixer before the output and the recording close.
    launched.engine.reset();
    audio.reset();
    if (options.audioOut && capture.close()) {
        std::fprintf(stderr, "velmira: %s: the recording could not be written whole\n",
                     options.audioOut->c_str());
        if (status == 0) status = 1;
    }
    if (screenshots.failed() && status == 0) status = 1;
    return status;
}

}  // namespace velmira
