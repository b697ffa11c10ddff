#pragma once

// Small message-layer games for the headless runner: a 200 x 120 stage on a blue background,
// text in 32-pixel squares, and screenshots read back as pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "render/surface.h"
#include "run_velmira.h"

namespace velmira::message_game {

inline constexpr std::uint32_t kRed = 0xFF0000;
inline constexpr std::uint32_t kBlue = 0x0000FF;
inline constexpr std::uint32_t kGreen = 0x00FF00;

inline const std::string kSystemIni = "[WINDOWS]\nCHARSET=UTF-8\nWIDTH=200\nHEIGHT=120\n";
inline const std::string kBackground =
    "[lyc id=\"bg\" width=\"200\" height=\"120\" color=\"0000FF\"][flip]\n";

// A message layer `id` with its box at (10, top), `width` x `height`, red 32-pixel text.
inline std::string messageLayer(const std::string& id, int top = 10, int width = 180,
                                int height = 100, const std::string& more = "") {
    return "[chgmsg id=\"" + id + "\"][font left=\"10\" top=\"" + std::to_string(top) +
           "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" size=\"32\" color=\"FF0000\"" + more + "]";
}

// Opaque text over the background blends a step short of its colour at most.
inline bool isColour(std::uint32_t actual, std::uint32_t expected) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((actual >> shift) & 0xFF) -
                      static_cast<int>((expected >> shift) & 0xFF);
        if (d < -2 || d > 2) return false;
    }
    return true;
}

// `count` full-width squares: "■" fills most of its cell in the stand-in face, so the middle
// of a character's cell shows the text colour.
inline std::string squares(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "■";
    return text;
}

inline std::uint32_t rgb(const CSurface& shot, int x, int y) {
    return static_cast<std::uint32_t>(shot.pixel(x, y)) & 0xFFFFFFu;
}

// A 32-pixel line is 40 pixels tall (the 8-pixel ruby band above the characters): the
// characters of line n of a box at (10, top) have their middle at y = top + 40 n + 24.
constexpr int lineMiddle(int line, int top = 10) {
    return top + 40 * line + 24;
}
constexpr int charMiddle(int column) {
    return 10 + 32 * column + 16;
}

struct CShots {
    test::RunResult run;
    std::deque<CSurface> shots;
};

// Runs the game with screenshots of `frames` (and frames to spare after the last).
inline CShots shoot(const test::TempDir& game, const std::vector<int>& frames,
                    std::vector<std::string> options = {}, const std::string& input = "") {
    test::TempDir folder;
    int last = 1;
    for (const int frame : frames) {
        options.insert(options.end(), {"--screenshot", std::to_string(frame) + ":" + folder.path() +
                                                           "/" + std::to_string(frame) + ".png"});
        last = std::max(last, frame);
    }
    options.insert(options.begin(), {"--frames", std::to_string(last + 1)});
    CShots result;
    result.run = test::runGame(game, options, input);
    for (const int frame : frames) {
        result.shots.emplace_back();
        if (test::readPng(folder.path() + "/" + std::to_string(frame) + ".png",
                          result.shots.back()))
            ADD_FAILURE() << "no screenshot of frame " << frame << ": " << result.run.err;
    }
    return result;
}

// A game folder with the system settings and `main` as its boot scenario.
inline void writeGame(const test::TempDir& game, const std::string& main) {
    game.write("system.ini", kSystemIni);
    game.write("main.iet", main);
}

}  // namespace velmira::message_game
