// The cost of saving and loading a game: 1,000 game variables and a full backlog of 101
// pages, written at deflate levels 1, 6 (zlib's default) and 9, and loaded back.
//
// How to read the figures:
//   Body          the game gathered into its serialized body, nothing compressed or written:
//                 the baseline;
//   Save/L        a whole `save`: the body, deflate at level L, the atomic write (temporary
//                 file, fsync, rename, folder fsync) of the game, global and system files;
//   Load/L        a whole `load`: the file read, inflated, every record read and checked,
//                 then applied to the engine (variables, pages, position);
//   Deflate/L     deflate of the body alone, to tell compression from the disk.
// Save/L and Load/L over Body say what the file and the level add to gathering the game.
// Steady figures on a shared machine: bench_save_data --benchmark_repetitions=7
// --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/charset.h"
#include "engine/velmira.h"
#include "fs/game_folders.h"
#include "ratio_reporter.h"
#include "save/save_container.h"
#include "text/backlog.h"
#include "value/dynamic_variables.h"

namespace {

using namespace velmira;

// A game folder in the temporary folder with an engine that has 1,000 variables and 101
// backlog pages of about 120 characters each.
struct CGame {
    std::string dir;
    std::unique_ptr<CVelmira> engine;

    CGame() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmira-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) dir = pattern;
        setProcessCharset(kCharsetUtf8);
        CDynamicVariables& settings = CDynamicVariables::instance();
        settings.set("ini.Boot", std::string("main.iet"));
        settings.set("ini.Charset", std::int32_t{kCharsetUtf8});
        settings.set("GameDataPath", dir);
        settings.set("SaveDataPath", dir);
        setSystemGameFolders(dir, dir);
        std::FILE* f = std::fopen((dir + "/main.iet").c_str(), "wb");
        if (f) {
            std::fputs("[@]\n", f);
            std::fclose(f);
        }
        engine = std::make_unique<CVelmira>(CVelmira::Services{});
        engine->start(false);
        for (int i = 0; i < 1000; ++i)
            engine->variables().setString("variable" + std::to_string(i),
                                          "value of variable number " + std::to_string(i * 7919));
        std::deque<CBackLog::CPage> pages(CBackLog::kMaxPages);
        std::deque<CBackLog::CFontStack> fonts(CBackLog::kMaxPages,
                                               CBackLog::CFontStack{CFontProperty()});
        CBackLog::CHistory history = {
            CScriptBlock("print", "data",
                         "春の朝、駅前の小さな喫茶店で彼女は静かに本を読んでいた。", 1),
            CScriptBlock("print", "data", "The quick brown fox jumps over the lazy dog.", 2),
            CScriptBlock("rt", 3),
            CScriptBlock("print", "data",
                         "窓の外では桜の花びらが風に舞い、「今日は遅くなる」と彼は言った。", 4),
        };
        std::deque<CBackLog::CHistory> histories(CBackLog::kMaxPages, history);
        engine->saveData().setCompressionLevel(6);
        engine->backlog().restorePages(pages, fonts, histories);
    }
    ~CGame() {
        engine.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

void BM_Body(benchmark::State& state) {
    CGame game;
    for (auto _ : state)
        benchmark::DoNotOptimize(game.engine->saveData().gameBody(true).size());
}

void BM_Deflate(benchmark::State& state) {
    CGame game;
    const CMemory body = game.engine->saveData().gameBody(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            encodeSaveContainer('S', body, static_cast<int>(state.range(0))).size());
    state.counters["body_bytes"] = static_cast<double>(body.size());
    state.counters["file_bytes"] = static_cast<double>(
        encodeSaveContainer('S', body, static_cast<int>(state.range(0))).size());
}

void BM_Save(benchmark::State& state) {
    CGame game;
    game.engine->saveData().setCompressionLevel(static_cast<int>(state.range(0)));
    for (auto _ : state)
        game.engine->saveData().save(true, true, "bench.dat");
}

void BM_Load(benchmark::State& state) {
    CGame game;
    game.engine->saveData().setCompressionLevel(static_cast<int>(state.range(0)));
    game.engine->saveData().save(true, false, "bench.dat");
    for (auto _ : state)
        if (game.engine->saveData().load("bench.dat", false)) state.SkipWithError("not loaded");
}

}  // namespace

BENCHMARK(BM_Body)->Unit(benchmark::kMillisecond)->Apply(velmira::bench::withMinimum);
BENCHMARK(BM_Deflate)
    ->Arg(1)
    ->Arg(6)
    ->Arg(9)
    ->Unit(benchmark::kMillisecond)
    ->Apply(velmira::bench::withMinimum);
// Wall time is shown beside CPU time: the save waits for the disk (fsync).
BENCHMARK(BM_Save)
    ->Arg(1)
    ->Arg(6)
    ->Arg(9)
    ->Unit(benchmark::kMillisecond)
    ->Apply(velmira::bench::withMinimum);
BENCHMARK(BM_Load)
    ->Arg(1)
    ->Arg(6)
    ->Arg(9)
    ->Unit(benchmark::kMillisecond)
    ->Apply(velmira::bench::withMinimum);

int main(int argc, char** argv) {
    return velmira::bench::runWithRatios(argc, argv, [](velmira::bench::CRatioReporter& reporter) {
        std::printf("\nCPU time ratios against BM_Body, median (minimum) of the repetitions\n");
        for (const char* level : {"1", "6", "9"}) {
            std::printf("  Save/%s  %s   Load/%s  %s   Deflate/%s  %s\n", level,
                        reporter.ratio(std::string("BM_Save/") + level, "BM_Body").c_str(), level,
                        reporter.ratio(std::string("BM_Load/") + level, "BM_Body").c_str(), level,
                        reporter.ratio(std::string("BM_Deflate/") + level, "BM_Body").c_str());
        }
    });
}
