// The cost of filling one half of a sound player's buffer: two seconds of 44.1 kHz stereo
// 16-bit audio (352,800 bytes), the work a streaming player does on the frame when playback
// crosses into the other half.
//
//   vorbis/half  an Ogg Vorbis stream decoded from its first sample (restart, one read of a
//                whole half). The stream is encoded in memory when the program starts.
//   wave/half    the same half read from a WAVE file in memory (restart, one read).
//   copy/half    the baseline: copying the half's bytes, the least any fill costs.
// The table at the end gives each fill as a share of one 60 Hz frame (16.7 ms of CPU time: a
// figure of 0.30 means the frame that fills a half spends 30% of its time on it), and as a
// ratio over the copy, median (minimum) of the repetitions.
// Steady figures on a shared machine: bench_sound_decode --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fs/memory.h"
#include "fs/memory_file.h"
#include "ratio_reporter.h"
#include "sound/vorbis.h"
#include "sound/wave.h"
#include "support/sound_fixtures.h"

namespace {

using namespace velmira;

constexpr std::uint32_t kFrames = 88200;  // two seconds at 44.1 kHz
constexpr std::int32_t kHalf = kFrames * 4;
constexpr double kFrameSeconds = 1.0 / 60.0;

std::shared_ptr<CFile> memoryFile(const std::string& bytes) {
    return std::make_shared<CMemoryFile>(CMemory::copyOf(bytes.data(), bytes.size()));
}

const std::string& vorbisBytes() {
    static const std::string bytes = test::oggVorbisFile(kFrames, 2, 44100, 440.0, 0.5);
    return bytes;
}

const std::string& waveBytes() {
    static const std::string bytes = [] {
        test::WaveFormat format;
        format.channels = 2;
        format.sampleRate = 44100;
        return test::waveFile(format, test::pcm16Ramp(kFrames, 2));
    }();
    return bytes;
}

void fill(benchmark::State& state, ISound& sound) {
    std::vector<std::uint8_t> half(kHalf);
    for (auto _ : state) {
        sound.restart();
        if (sound.read(half.data(), kHalf) != kHalf) {
            state.SkipWithError("short read");
            break;
        }
        benchmark::DoNotOptimize(half.data());
    }
    state.SetBytesProcessed(state.iterations() * kHalf);
}

void BM_Vorbis(benchmark::State& state) {
    CVorbis vorbis;
    if (vorbis.open(memoryFile(vorbisBytes()))) {
        state.SkipWithError("the stream does not open");
        return;
    }
    fill(state, vorbis);
}
BENCHMARK(BM_Vorbis)
    ->Name("vorbis/half")
    ->Unit(benchmark::kMillisecond)
    ->Apply(velmira::bench::withMinimum);

void BM_Wave(benchmark::State& state) {
    CWave wave;
    if (wave.open(memoryFile(waveBytes()))) {
        state.SkipWithError("the file does not open");
        return;
    }
    fill(state, wave);
}
BENCHMARK(BM_Wave)
    ->Name("wave/half")
    ->Unit(benchmark::kMillisecond)
    ->Apply(velmira::bench::withMinimum);

void BM_Copy(benchmark::State& state) {
    const std::string& source = waveBytes();
    std::vector<std::uint8_t> half(kHalf);
    for (auto _ : state) {
        std::memcpy(half.data(), source.data() + 44, kHalf);
        benchmark::DoNotOptimize(half.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kHalf);
}
BENCHMARK(BM_Copy)
    ->Name("copy/half")
    ->Unit(benchmark::kMillisecond)
    ->Apply(velmira::bench::withMinimum);

// Keeps each run's CPU time in seconds as well, for the share of a frame.
class CFrameReporter : public velmira::bench::CRatioReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // Times come in the run's unit; the multiplier is that unit per second.
            const double seconds =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Iteration) {
                auto& t = seconds_[run.benchmark_name()];
                if (t.first == 0.0) t = {seconds, seconds};
            } else if (run.aggregate_name == "median") {
                seconds_[run.run_name.str()].first = seconds;
            } else if (run.aggregate_name == "min") {
                seconds_[run.run_name.str()].second = seconds;
            }
        }
        CRatioReporter::ReportRuns(runs);
    }
    std::string frameShare(const std::string& name) const {
        const auto it = seconds_.find(name);
        if (it == seconds_.end()) return "-";
        char text[48];
        std::snprintf(text, sizeof text, "%.4f (%.4f)", it->second.first / kFrameSeconds,
                      it->second.second / kFrameSeconds);
        return text;
    }

private:
    std::map<std::string, std::pair<double, double>> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vorbisBytes();
    waveBytes();
    CFrameReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nOne half (352,800 bytes): CPU time, median (minimum) of the repetitions\n");
    std::printf("%-12s %20s %20s\n", "run", "share of a frame", "over copy/half");
    for (const char* name : {"vorbis/half", "wave/half", "copy/half"})
        std::printf("%-12s %20s %20s\n", name, reporter.frameShare(name).c_str(),
                    reporter.ratio(name, "copy/half").c_str());
    std::printf("vorbis/half over wave/half: %s\n",
                reporter.ratio("vorbis/half", "wave/half").c_str());
    benchmark::Shutdown();
    return 0;
}
