#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/headless_frames.h"
#include "app/startup.h"
#include "platform/message_box.h"
#include "platform/system_folders.h"
#include "value/dynamic_variables.h"
#include "version.h"

namespace {

// Writes the variable listing to `path` ("-" for standard output). True on failure.
bool dumpVariables(const std::string& path) {
    const std::string text = velmira::CDynamicVariables::instance().dump();
    if (path == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) != 0;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return true;
    const bool failed = std::fwrite(text.data(), 1, text.size(), f) != text.size();
    return (std::fclose(f) != 0) || failed;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velmira;
    const std::vector<std::string> args(argv + 1, argv + argc);
    LauncherParse parsed = parseLauncherOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "velmira: %s\n", parsed.error.c_str());
        return 2;
    }
    LauncherOptions& options = parsed.options;
    if (options.help) {
        std::fputs(launcherHelp().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("velmira %s\n", VELMIRA_VERSION);
        return 0;
    }
    // The dump path is the user's, relative to where velmira was started; start-up moves
    // into the game folder.
    if (options.dumpVars && *options.dumpVars != "-") {
        *options.dumpVars = absoluteFromHere(*options.dumpVars);
    }

    auto folders = createSystemFolders();
    auto messageBox = options.headless ? createStderrMessageBox() : createSdlMessageBox();
    StartupServices services;
    services.folders = folders.get();
    services.messageBox = messageBox.get();

    const StartupResult started = startUp(options, services);
    int status = 0;
    switch (started.outcome) {
        case StartupOutcome::BadGamePath:
            std::fprintf(stderr, "velmira: %s\n", started.error.c_str());
            return 2;
        case StartupOutcome::QuietExit:
            break;
        case StartupOutcome::BootFailed:
            status = 1;
            break;
        case StartupOutcome::Run:
            if (options.headless) {
                runHeadlessFrames(options.frames.value_or(0));
            } else {
                std::fprintf(stderr,
                             "velmira: start-up complete; this build has no game window yet "
                             "(try --headless --dump-vars -)\n");
            }
            break;
    }
    if (started.published && options.dumpVars && dumpVariables(*options.dumpVars)) {
        std::fprintf(stderr, "velmira: cannot write the variables to '%s'\n",
                     options.dumpVars->c_str());
        if (status == 0) status = 1;
    }
    return status;
}
