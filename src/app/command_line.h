#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

// The game's command line as one text (as a Windows program receives it) parsed into the
// `ApplicationArguments` map: `-name value` and `/name value` options, and positional
// arguments keyed "0", "1", ….
std::map<std::string, std::string> parseApplicationArguments(std::string_view commandLine);

// Joins argument vector entries back into one command line for parseApplicationArguments:
// entries with spaces are quoted (with ' when they contain ").
std::string joinCommandLine(const std::vector<std::string>& args);

// The options of the `velmira` launcher itself (GNU long options), taken off the argument
// vector before the rest goes to the game.
struct LauncherOptions {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::optional<std::int32_t> frames;   // --frames N
    std::optional<std::string> dumpVars;  // --dump-vars PATH ("-" = stdout)
    std::optional<std::string> input;     // --input FILE: scripted input events
    std::optional<std::string> log;       // --log PATH ("-" = stderr)
    std::int32_t logLevel = 3;            // --log-level N
    // --audio-out PATH (headless): what the sounds would have played, as a 16-bit stereo WAVE.
    std::optional<std::string> audioOut;
    // --screenshot FRAME:PATH, repeatable: the window image as a PNG after that frame's draw.
    struct Screenshot {
        std::int32_t frame = 0;
        std::string path;
    };
    std::vector<Screenshot> screenshots;
    std::optional<std::string> game;  // GAME: a folder or a .pfs file
    std::vector<std::string> gameArguments;
};

struct LauncherParse {
    LauncherOptions options;
    std::string error;  // empty on success
};

// `args` excludes the program name. Launcher options may stand anywhere before a lone "--";
// GAME is the first other argument that does not start with '-' and is not a slash option
// such as /s (an argument starting with '/' counts as GAME when it has a second '/' or
// names an existing file or folder), also before the "--". Everything else, and everything
// after "--", is passed to the game in order.
LauncherParse parseLauncherOptions(const std::vector<std::string>& args);

std::string launcherHelp();

// `path` made absolute against the current working directory (launcher paths are the
// user's, and start-up moves into the game folder).
std::string absoluteFromHere(const std::string& path);

}  // namespace velmira
