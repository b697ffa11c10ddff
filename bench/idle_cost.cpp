// Idle cost of the windowed loop: a game parked at a click wait runs in the real window
// loop (SDL's dummy video driver) for a while, and the process CPU time per wall-clock
// second is printed. The goal is well below 1% of one core.
//
// A plain program rather than a Google Benchmark: the figure is a ratio of two clocks over
// one long run. `--benchmark_min_time=...` (the test build's smoke run) shortens the run.
#include <sys/resource.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "app/command_line.h"
#include "app/startup.h"
#include "app/window_runner.h"
#include "platform/message_box.h"
#include "platform/system_folders.h"
#include "platform/window.h"

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velmira;
    double runSeconds = 10.0;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with("--benchmark_min_time")) runSeconds = 0.5;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);

    // The demo's opening: one line of text, then a click wait that nobody answers.
    namespace fs = std::filesystem;
    const fs::path game = fs::temp_directory_path() / ("velmira_idle_" + std::to_string(getpid()));
    fs::create_directories(game);
    std::ofstream(game / "system.ini") << "[WINDOWS]\nWIDTH=1280\nHEIGHT=720\nCHARSET=UTF-8\n";
    std::ofstream(game / "main.iet") << "*start\nようこそ、Velmiraへ。@\n[exit]\n";

    LauncherOptions options;
    options.game = game.string();
    auto folders = createSystemFolders();
    auto messageBox = createStderrMessageBox();
    StartupServices services;
    services.folders = folders.get();
    services.messageBox = messageBox.get();
    if (startUp(options, services).outcome != StartupOutcome::Run) {
        std::fprintf(stderr, "idle_cost: start-up failed\n");
        fs::remove_all(game);
        return 1;
    }

    // The close button after the run time ends the loop the way a user would.
    std::thread closer([runSeconds] {
        std::this_thread::sleep_for(std::chrono::duration<double>(runSeconds));
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    });
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    const int status = runWindowed(options, *messageBox, createSdlWindow());
    const double cpu = cpuSeconds() - cpuStart;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    closer.join();
    fs::remove_all(game);

    std::printf("idle_cost: %.2f s wall, %.3f s CPU: %.2f%% of one core (status %d)\n", wall, cpu,
                100.0 * cpu / wall, status);
    return status;
}
