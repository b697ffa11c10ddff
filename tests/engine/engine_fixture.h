#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/charset.h"
#include "engine/velmira.h"
#include "fs/game_folders.h"
#include "input/cursor.h"
#include "platform/input_events.h"
#include "value/dynamic_variables.h"

namespace velmira::test {

// A fresh game folder (the working directory while the test runs), settings for it, an
// engine over a scripted input device and a virtual clock that starts at 1.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() : savedCharset_(processCharset()) {
        setProcessCharset(kCharsetUtf8);
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmira-engine-XXXXXX").string();
        if (::mkdtemp(pattern.data())) dir_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        CDynamicVariables& settings = CDynamicVariables::instance();
        settings.set("ini.Boot", std::string("main.iet"));
        settings.set("ini.DebugMode", std::int32_t{1});
        settings.set("ini.DebugLevel", std::int32_t{3});
        settings.set("ini.Charset", std::int32_t{kCharsetUtf8});
        settings.set("GameDataPath", dir_);
        settings.set("SaveDataPath", dir_);
        setSystemGameFolders(dir_, dir_);
    }
    ~EngineTest() override {
        engine_.reset();
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        setProcessCharset(savedCharset_);
    }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }

    // Writes main.iet, makes the engine and starts it (the first start).
    CVelmira& boot(const std::string& mainText) {
        write("main.iet", mainText);
        return bootEngine();
    }
    CVelmira& bootEngine() {
        CVelmira::Services services;
        services.logSink = [this](std::string_view line) { lines.emplace_back(line); };
        services.inputDevice = &device;
        services.cursorControl = &cursor;
        services.window = window_;
        engine_ = std::make_unique<CVelmira>(std::move(services));
        EXPECT_FALSE(engine_->start(false));
        return *engine_;
    }
    CVelmira& engine() { return *engine_; }
    // The window the next engine draws into (default: a headless window of the game's size).
    void useWindow(IWindow* window) { window_ = window; }

    // One frame 16 ms after the last (the first frame runs at tick 1).
    void frame(std::uint32_t step = 16) {
        now = first_ ? 1 : now + step;
        first_ = false;
        engine_->update(now);
    }
    void framesUntil(std::uint32_t tick) {
        while (now < tick)
            frame(std::min<std::uint32_t>(16, tick - now));
    }
    // A left click: the button goes down in one frame and up in the next.
    void click() {
        device.apply({InputEventType::ButtonDown, kVkLeftButton, 0, 0, 0});
        frame();
        device.apply({InputEventType::ButtonUp, kVkLeftButton, 0, 0, 0});
        frame();
    }

    std::string var(const std::string& name) { return engine_->variables().getString(name); }
    // The texts the current message layer's page was built from, in order.
    std::vector<std::string> printed() {
        std::vector<std::string> texts;
        if (CMessageLayer* layer = engine_->messageLayers().current()) {
            for (const CScriptBlock& tag : layer->pageHistory) {
                if (tag.name == "print") texts.push_back(tag.attribute("data"));
            }
        }
        return texts;
    }
    // Log lines containing `text`.
    int logged(const std::string& text) const {
        int count = 0;
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) ++count;
        return count;
    }

    std::string dir_;
    std::uint32_t now = 0;
    CInputDeviceState device;
    CRecordingCursorControl cursor;
    std::vector<std::string> lines;

private:
    IWindow* window_ = nullptr;
    std::unique_ptr<CVelmira> engine_;
    std::filesystem::path previous_;
    int savedCharset_;
    bool first_ = true;
};

}  // namespace velmira::test
