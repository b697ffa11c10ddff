// Saving a screenshot: `savess` of a 1920 x 1080 capture to a 320 x 180 thumbnail, against one
// memcpy of a 1920 x 1080 frame (the memory-bandwidth baseline) run in the same process.
//   BM_Memcpy1080p        copy of one 1080p frame (8,294,400 bytes)
//   BM_ScaledCapture      the thumbnail alone: three halving passes and the last bilinear pass
//   BM_ScaleAndEncode     the thumbnail encoded as PNG into memory (savess without the file)
//   BM_SavessTag          the `savess` tag run by the engine: scaling, PNG, and the atomic
//                         write into the save folder (temporary file, fsync, rename)
// The table printed at the end gives each figure's wall-clock time over the memcpy's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/charset.h"
#include "engine/velmira.h"
#include "fs/game_folders.h"
#include "render/png_image.h"
#include "render/scaled_capture.h"
#include "render/surface.h"
#include "value/dynamic_variables.h"

namespace {

using namespace velmira;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kThumbWidth = 320;
constexpr int kThumbHeight = 180;

// A picture-like frame: smooth gradients with a little noise, as a game screen would be.
void makePicture(ISurface& s) {
    s.create(kWidth, kHeight, kSurfaceFormatOpaque, false);
    std::uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = s.row(y);
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int n = static_cast<int>((noise >> 16) & 7);
            row[x * 4 + 0] = static_cast<std::uint8_t>((x / 8 + n) & 255);
            row[x * 4 + 1] = static_cast<std::uint8_t>((y / 5 + n) & 255);
            row[x * 4 + 2] = static_cast<std::uint8_t>(((x + y) / 12 + n) & 255);
            row[x * 4 + 3] = 255;
        }
    }
}

const CSurface& picture() {
    static CSurface s;
    if (s.width() == 0) makePicture(s);
    return s;
}

void BM_Memcpy1080p(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_Memcpy1080p)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ScaledCapture(benchmark::State& state) {
    CSurface& frame = const_cast<CSurface&>(picture());
    for (auto _ : state) {
        const auto thumb = scaledCapture(frame, 0, 0, kThumbWidth, kThumbHeight);
        if (!thumb) state.SkipWithError("no thumbnail");
        benchmark::DoNotOptimize(thumb.get());
    }
}
BENCHMARK(BM_ScaledCapture)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ScaleAndEncode(benchmark::State& state) {
    CSurface& frame = const_cast<CSurface&>(picture());
    for (auto _ : state) {
        const auto thumb = scaledCapture(frame, 0, 0, kThumbWidth, kThumbHeight);
        COutputBuffer png(102400);
        if (!thumb || CPng().save(*thumb, png, -1)) state.SkipWithError("no PNG");
        benchmark::DoNotOptimize(png.data());
    }
}
BENCHMARK(BM_ScaleAndEncode)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A 1920 x 1080 game folder, entered for the life of the program, showing the picture.
class BenchGame {
public:
    BenchGame() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmira-bench-XXXXXX");
        dir_ = ::mkdtemp(pattern.data());
        CPng png;
        COutputBuffer bytes(1 << 20);
        png.save(const_cast<CSurface&>(picture()), bytes, 1);
        std::ofstream(dir_ + "/bg.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        std::ofstream(dir_ + "/main.iet", std::ios::binary) << "[stop]";
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd)) cwd_ = cwd;
        if (::chdir(dir_.c_str()) != 0) std::abort();
        setProcessCharset(kCharsetUtf8);
        auto& vars = CDynamicVariables::instance();
        vars.set("ini.Boot", std::string("main.iet"));
        vars.set("ini.Width", std::int32_t{kWidth});
        vars.set("ini.Height", std::int32_t{kHeight});
        vars.set("GameDataPath", dir_);
        vars.set("SaveDataPath", dir_);
        setSystemGameFolders(dir_, dir_);
    }
    ~BenchGame() {
        if (!cwd_.empty() && ::chdir(cwd_.c_str()) != 0) return;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::string dir_, cwd_;
};

CScriptBlock tag(const char* name, std::vector<std::pair<const char*, const char*>> attributes) {
    CScriptBlock t(name, 1);
    for (const auto& [key, value] : attributes)
        t.setAttribute(key, value);
    return t;
}

void BM_SavessTag(benchmark::State& state) {
    static BenchGame game;
    CVelmira engine(CVelmira::Services{});
    if (engine.start(false)) {
        state.SkipWithError("the benchmark game did not start");
        return;
    }
    engine.update(1);
    engine.execTag(tag("lyc", {{"id", "bg"}, {"file", "bg"}}), false);
    engine.execTag(tag("flip", {}), false);
    engine.update(17);
    engine.draw();
    engine.execTag(tag("takess", {}), false);
    const CScriptBlock savess =
        tag("savess", {{"file", "thumb"}, {"width", "320"}, {"height", "180"}});
    for (auto _ : state)
        engine.execTag(savess, false);
    if (!std::filesystem::exists("thumb.png")) state.SkipWithError("nothing was written");
}
BENCHMARK(BM_SavessTag)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Prints each figure's wall-clock time over the memcpy's after the console report.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const char* base = "BM_Memcpy1080p/real_time";
        if (!times_.count(base) || times_[base] <= 0) return;
        for (const char* name : {"BM_ScaledCapture/real_time", "BM_ScaleAndEncode/real_time",
                                 "BM_SavessTag/real_time"}) {
            if (times_.count(name))
                std::printf("%s / one 1080p memcpy: %.2f\n", name, times_[name] / times_[base]);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
