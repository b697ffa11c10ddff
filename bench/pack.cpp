// Pack archive figures, each against a baseline measured in the same run:
// - opening an entry of a 100,000-entry archive whose index is loaded, against opening a
//   plain file of the same size (both through the engine's file object, open and close;
//   the entry's figure includes the failed plain-file lookup that comes first, with its
//   case-insensitive fallback);
// - sequential reads of a scrambled entry, against fread of the same bytes from a plain
//   file;
// - loading the index of a 100,000-entry version 9 archive (with and without the probes
//   for its numbered patches; every load starts with cleared caches).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fs/archive_builder.h"
#include "fs/file_command.h"
#include "fs/pack_file.h"
#include "fs/velmira_pack_file.h"

namespace {

using namespace velmira;

constexpr int kEntries = 100000;
constexpr std::size_t kSmall = 64;
constexpr std::size_t kBig = 32u << 20;
constexpr std::size_t kPiece = 64u << 10;

std::string entryName(int i) {
    return "dir\\f" + std::to_string(i) + ".bin";
}

// A scratch folder, made the working directory, with the archives and plain files.
struct Fixture {
    std::filesystem::path dir;
    Fixture() {
        char pattern[] = "/tmp/velmira-bench-XXXXXX";
        dir = ::mkdtemp(pattern);
        std::filesystem::current_path(dir);
        CArchiveBuildOptions options;
        options.version = 9;
        CArchiveBuilder many(options);
        for (int i = 0; i < kEntries; ++i)
            many.addBytes(entryName(i), std::string(kSmall, static_cast<char>(i)));
        many.writeFile((dir / "many.pfs").string());
        CArchiveBuilder big(options);
        big.addBytes("big.bin", std::string(kBig, 'b'));
        big.writeFile((dir / "big.pfs").string());
        std::ofstream(dir / "plain.bin", std::ios::binary) << std::string(kSmall, 'p');
        std::ofstream(dir / "big.bin", std::ios::binary) << std::string(kBig, 'b');
    }
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_OpenPlainFile(benchmark::State& state) {
    fixture();
    CVelmiraPackFile file;
    for (auto _ : state) {
        if (file.open("plain.bin")) state.SkipWithError("plain open failed");
        file.close();
    }
}
BENCHMARK(BM_OpenPlainFile);

void BM_OpenArchiveEntry(benchmark::State& state) {
    fixture();
    setRootArchiveName("many.pfs");
    clearArchiveCaches();
    CVelmiraPackFile file;
    if (!file.loadArchive("many.pfs")) state.SkipWithError("archive does not load");
    std::vector<std::string> names;
    for (int i = 0; i < 1024; ++i)
        names.push_back(entryName((i * 7919) % kEntries));
    std::size_t i = 0;
    for (auto _ : state) {
        if (file.open(names[i++ & 1023])) state.SkipWithError("entry open failed");
        file.close();
    }
}
BENCHMARK(BM_OpenArchiveEntry);

void BM_FreadPlain(benchmark::State& state) {
    fixture();
    std::vector<char> buffer(kPiece);
    for (auto _ : state) {
        std::FILE* f = std::fopen("big.bin", "rb");
        while (std::fread(buffer.data(), 1, kPiece, f) == kPiece) {
        }
        std::fclose(f);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBig);
}
BENCHMARK(BM_FreadPlain)->Unit(benchmark::kMillisecond);

void BM_ReadScrambledEntry(benchmark::State& state) {
    fixture();
    setRootArchiveName("big.pfs");
    clearArchiveCaches();
    std::vector<char> buffer(kPiece);
    for (auto _ : state) {
        CVelmiraPackFile file;
        if (file.open("big.bin")) state.SkipWithError("entry open failed");
        while (file.read(buffer.data(), kPiece) == kPiece) {
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBig);
}
BENCHMARK(BM_ReadScrambledEntry)->Unit(benchmark::kMillisecond);

void BM_LoadIndex100k(benchmark::State& state) {
    fixture();
    CPackFile file;
    const bool withPatches = state.range(0) != 0;
    for (auto _ : state) {
        clearArchiveCaches();
        if (!file.loadArchive("many.pfs", !withPatches)) state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadIndex100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Prints the ratios of each figure to its baseline after the console report.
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
        auto ratio = [&](const char* what, const char* ours, const char* base) {
            if (times_.count(ours) && times_.count(base) && times_[base] > 0)
                std::printf("%s: %.3f\n", what, times_[ours] / times_[base]);
        };
        ratio("entry open / plain open (time ratio, target <= 1.0)", "BM_OpenArchiveEntry",
              "BM_OpenPlainFile");
        if (times_.count("BM_ReadScrambledEntry") && times_.count("BM_FreadPlain"))
            std::printf("scrambled read throughput / fread throughput (target >= 0.8): %.3f\n",
                        times_["BM_FreadPlain"] / times_["BM_ReadScrambledEntry"]);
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
