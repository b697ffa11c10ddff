// Idle cost of the windowed loop: a game parked at a click wait in front of a background
// runs in the real window loop (SDL's dummy video driver) for a while, and the process CPU
// time per wall-clock second is printed, once for each power-saving mode. Mode 0 draws and
// presents every frame, as the game asked; with modes 1 and 2 a still screen is not drawn
// again, and the goal there is well below 1% of one core.
//
// A plain program rather than a Google Benchmark: the figure is a ratio of two clocks over
// one long run. `--benchmark_min_time=...` (the test build's smoke run) shortens the run.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// One run in power-saving mode `powerSaving`; the exit status of the run.
int measure(int powerSaving, double runSeconds) {
    using namespace velmira;

    // The demo's opening: one line of text, then a click wait that nobody answers.
    namespace fs = std::filesystem;
    const fs::path game = fs::temp_directory_path() / ("velmira_idle_" + std::to_string(getpid()));
    fs::create_directories(game);
    std::ofstream(game / "system.ini") << "[WINDOWS]\nWIDTH=1280\nHEIGHT=720\nCHARSET=UTF-8\n"
                                       << "POWER_SAVING=" << powerSaving << "\n";
    std::ofstream(game / "main.iet")
        << "[lyc id=\"bg\" width=\"1280\" height=\"720\" color=\"203040\"][flip]\n"
        << "*start\nようこそ、Velmiraへ。@\n[exit]\n";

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

    // After a second for start-up and the first frames, the steady state is measured for the
    // run time; then the close button ends the loop the way a user would.
    double cpu = 0.0, wall = 0.0;
    std::thread closer([runSeconds, &cpu, &wall] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = cpuSeconds();
        std::this_thread::sleep_for(std::chrono::duration<double>(runSeconds));
        cpu = cpuSeconds() - cpuStart;
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    });
    const int status = runWindowed(options, *messageBox, createSdlWindow());
    closer.join();
    fs::remove_all(game);

    std::printf(
        "idle_cost: power saving %d: %.2f s wall, %.3f s CPU: %.2f%% of one core (status "
        "%d)\n",
        powerSaving, wall, cpu, 100.0 * cpu / wall, status);
    std::fflush(stdout);
    return status;
}

int main(int argc, char** argv) {
    double runSeconds = 10.0;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with("--benchmark_min_time")) runSeconds = 0.5;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // Each mode runs in a process of its own: start-up and the window are made once per
    // process.
    int worst = 0;
    for (const int mode : {0, 1}) {
        const pid_t child = fork();
        if (child == 0) _exit(measure(mode, runSeconds));
        int status = 1;
        if (child < 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            worst = 1;
    }
    return worst;
}
