/*
 * Handles two forms of arguments. A single string given to the game is split into named values,
 * introduced by '/' or '-', and numbered positional ones, and words can be joined back into such a
 * string with quotes around those holding spaces. The launcher's own argument list is read into
 * LauncherOptions, stopping at the first error, with the game picked out and the remaining words
 * passed on. Relative paths are anchored at the working directory.
 */
#include "app/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "common/int32.h"

namespace velmira {

// Only spaces separate words. -w 800 "a b" /x gives w = 800, 0 = a b and x empty: a name takes the
// next word as its value unless that word starts an option, words outside options get the keys 0,
// 1, …, and a repeated name keeps its last value.
std::map<std::string, std::string> parseApplicationArguments(std::string_view s) {
    std::map<std::string, std::string> args;
    std::size_t i = 0;
    int positional = 0;
    const auto skipSpaces = [&] {
        while (i < s.size() && s[i] == ' ')
            ++i;
    };
    const auto readValue = [&] {
        std::string value;
        // A quoted value runs to the next matching quote character, with no escapes; an unclosed
        // quote takes the rest of the string.
        if (s[i] == '"' || s[i] == '\'') {
            const char quote = s[i++];
            const std::size_t close = s.find(quote, i);
            if (close == std::string_view::npos) {
                value.assign(s.substr(i));
                i = s.size();
            } else {
                value.assign(s.substr(i, close - i));
                i = close + 1;
                skipSpaces();
            }
        } else {
            // An unquoted value ends at the next space, so a '-' or '/' inside it is kept.
            const std::size_t space = s.find(' ', i);
            const std::size_t end = space == std::string_view::npos ? s.size() : space;
            value.assign(s.substr(i, end - i));
            i = end;
        }
        return value;
    };

    for (;;) {
        skipSpaces();
        if (i >= s.size()) break;
        if (s[i] == '/' || s[i] == '-') {
            ++i;
            const std::size_t space = s.find(' ', i);
            const std::size_t end = space == std::string_view::npos ? s.size() : space;
            std::string name(s.substr(i, end - i));
            i = end;
            if (i >= s.size()) {
                args[name] = "";
                break;
            }
            skipSpaces();
            // A following word that starts with '/' or '-' is read as the next option, so a value
            // such as -5 must be quoted.
            if (i >= s.size() || s[i] == '/' || s[i] == '-') {
                args[name] = "";
                continue;
            }
            args[name] = readValue();
        } else {
            const std::string key = std::to_string(positional++);
            args[key] = readValue();
        }
    }
    return args;
}

// Words with a space are wrapped in double quotes, or in single quotes when they already hold a
// double quote: ab c becomes "ab c".
std::string joinCommandLine(const std::vector<std::string>& args) {
    std::string line;
    for (const auto& a : args) {
        if (!line.empty()) line += ' ';
        if (a.find(' ') == std::string::npos) {
            line += a;
        } else {
            const char quote = a.find('"') == std::string::npos ? '"' : '\'';
            line += quote;
            line += a;
            line += quote;
        }
    }
    return line;
}

namespace {

// A word starting with '/' counts as the game only if it holds another '/' or names an existing
// path, so a word like /debug stays a game argument unless such a file exists.
bool isGameArgument(const std::string& a) {
    if (a.empty() || a[0] == '-') return false;
    if (a[0] != '/') return true;
    struct stat st {};
    return a.find('/', 1) != std::string::npos || ::stat(a.c_str(), &st) == 0;
}

}  // namespace

LauncherParse parseLauncherOptions(const std::vector<std::string>& args) {
    LauncherParse r;
    LauncherOptions& o = r.options;
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Everything after the first "--" is a game argument, even another "--".
        if (!optionsDone && a == "--") {
            optionsDone = true;
            continue;
        }
        if (!optionsDone && a.rfind("--", 0) == 0) {
            std::string name = a.substr(2);
            std::optional<std::string> value;
            if (const auto eq = name.find('='); eq != std::string::npos) {
                value = name.substr(eq + 1);
                name.resize(eq);
            }
            // The next argument is taken as the value even when it starts with "--": --log
            // --headless logs to a file named --headless.
            const auto takeValue = [&]() -> std::optional<std::string> {
                if (value) return value;
                if (i + 1 < args.size()) return args[++i];
                r.error = "option --" + name + " needs a value";
                return std::nullopt;
            };
            // These flags accept no '=value'; --help=1 falls through to the unknown-option error.
            if (name == "help" && !value) {
                o.help = true;
            } else if (name == "version" && !value) {
                o.version = true;
            } else if (name == "headless" && !value) {
                o.headless = true;
            } else if (name == "frames") {
                const auto v = takeValue();
                // Every error returns at once with r.error set; options read before it stay in
                // r.options.
                if (!v) return r;
                std::size_t end = 0;
                const std::int32_t n = strtol32(*v, &end);
                // strtol32 must consume the whole string and the result can't be negative, so 12x
                // and -1 are rejected.
                if (v->empty() || end != v->size() || n < 0) {
                    r.error = "--frames takes a whole number of frames, not '" + *v + "'";
                    return r;
                }
                o.frames = n;
            } else if (name == "dump-vars" || name == "input" || name == "log" ||
                       name == "audio-out") {
                const auto v = takeValue();
                if (!v) return r;
                if (v->empty()) {
                    r.error = "--" + name + " needs a file name";
                    return r;
                }
                (name == "dump-vars" ? o.dumpVars
                 : name == "input"   ? o.input
                 : name == "log"     ? o.log
                                     : o.audioOut) = *v;
            } else if (name == "screenshot") {
                const auto v = takeValue();
                if (!v) return r;
                // Split at the first colon, so PATH may contain colons: 12:a:b.png is frame 12
                // with path a:b.png, while :x, 0:x and 3: are rejected.
                const std::size_t colon = v->find(':');
                std::size_t end = 0;
                const std::int32_t frame =
                    colon == std::string::npos ? 0 : strtol32(v->substr(0, colon), &end);
                if (colon == std::string::npos || colon == 0 || end != colon || frame < 1 ||
                    colon + 1 == v->size()) {
                    r.error = "--screenshot takes FRAME:PATH with a frame number from 1, not '" +
                              *v + "'";
                    return r;
                }
                // Repeated --screenshot options accumulate in the order given.
                o.screenshots.push_back({frame, v->substr(colon + 1)});
            } else if (name == "log-level") {
                const auto v = takeValue();
                if (!v) return r;
                std::size_t end = 0;
                const std::int32_t n = strtol32(*v, &end);
                if (v->empty() || end != v->size() || n < 0) {
                    r.error = "--log-level takes a level number (1 errors, 2 information, 3 trace)";
                    return r;
                }
                o.logLevel = n;
            } else {
                r.error = "unknown option '" + a + "' (see --help)";
                return r;
            }
            continue;
        }
        // After "--" nothing is GAME either: the game is looked for beside the executable.
        if (!optionsDone && !o.game && isGameArgument(a)) {
            o.game = a;
            continue;
        }
        o.gameArguments.push_back(a);
    }
    return r;
}

std::string launcherHelp() {
    return "Usage: velmira [OPTION]... [GAME] [GAME ARGUMENT]...\n"
           "Runs the game in GAME, a game folder or a .pfs pack archive. Without GAME the\n"
           "game is looked for beside the velmira executable. Arguments that are not\n"
           "options of velmira itself are passed on to the game.\n"
           "\n"
           "Options:\n"
           "  --headless          run without a window or audio device, on a virtual clock\n"
           "  --frames N          with --headless: run N frames, then quit (0: start up only)\n"
           "  --dump-vars PATH    at exit, write the variables as sorted name=value lines\n"
           "                      to PATH (- for standard output)\n"
           "  --input FILE        with --headless: scripted input, one event a line:\n"
           "                        FRAME key CODE down|up   (Windows virtual-key code)\n"
           "                        FRAME click X Y [left|right|middle]\n"
           "                        FRAME move X Y\n"
           "                        FRAME wheel up|down\n"
           "                        FRAME close\n"
           "  --audio-out PATH    with --headless: write what the sounds played as a 16-bit\n"
           "                      stereo WAVE file at 44100 Hz\n"
           "  --log PATH          write the engine log to PATH (- for standard error),\n"
           "                      whatever the game's debug settings say\n"
           "  --log-level N       the most detailed level logged: 1 errors, 2 information,\n"
           "                      3 trace (default 3)\n"
           "  --screenshot FRAME:PATH\n"
           "                      after frame FRAME is drawn, write the window image to\n"
           "                      PATH as a PNG (repeatable)\n"
           "  --help              show this help and exit\n"
           "  --version           show the version and exit\n"
           "  --                  end of the options: every later argument goes to the game\n"
           "                      (GAME must come before it)\n";
}

std::string absoluteFromHere(const std::string& path) {
    // Empty, absolute and "-" (a standard stream) paths are returned unchanged, as is any path
    // when getcwd fails; ./a becomes the working directory plus /./a, not normalised.
    if (path.empty() || path[0] == '/' || path == "-") return path;
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer)) return path;
    return std::string(buffer) + "/" + path;
}

}  // namespace velmira
