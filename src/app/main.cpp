/*
 * Parses the launcher options, answers --help and --version, makes user paths absolute, runs
 * start-up, then hands over to the headless or windowed runner; usage errors and bad game paths
 * exit with 2.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/headless_runner.h"
#include "app/startup.h"
#include "app/variable_dump.h"
#include "app/window_runner.h"
#include "platform/message_box.h"
#include "platform/system_folders.h"
#include "platform/window.h"
#include "version.h"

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
    // Made absolute before start-up moves into the game folder, so relative paths still name the
    // user's directory.
    for (auto* path : {&options.dumpVars, &options.input, &options.log}) {
        if (*path) **path = absoluteFromHere(**path);
    }
    for (auto& shot : options.screenshots)
        shot.path = absoluteFromHere(shot.path);

    auto folders = createSystemFolders();
    // Headless runs report messages on standard error instead of in SDL dialogs.
    auto messageBox = options.headless ? createStderrMessageBox() : createSdlMessageBox();
    StartupServices services;
    services.folders = folders.get();
    services.messageBox = messageBox.get();

    const StartupResult started = startUp(options, services);
    if (started.outcome == StartupOutcome::BadGamePath) {
        std::fprintf(stderr, "velmira: %s\n", started.error.c_str());
        return 2;
    }
    if (started.outcome == StartupOutcome::Run && options.headless) {
        return runHeadless(options, *messageBox);
    }
    if (started.outcome == StartupOutcome::Run) {
        return runWindowed(options, *messageBox, createSdlWindow());
    }
    // Outcomes that do not run the game end here; a failed boot gives 1, and when start-up
    // published its variables the requested dump is still written without an engine, a failed dump
    // turning 0 into 1.
    int status = started.outcome == StartupOutcome::BootFailed ? 1 : 0;
    if (started.published && writeRequestedDump(options.dumpVars, nullptr) && status == 0)
        status = 1;
    return status;
}
