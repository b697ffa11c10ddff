// The cost of the sound mixer's render callback per output frame (44.1 kHz stereo), as the
// device asks for it in blocks of 1024 frames.
//
//   copy             the baseline: a plain copy of one block of output frames, the least any
//                    output path costs.
//   mix/N/KIND       N playing voices, each a looping whole buffer of one second, of KIND:
//                    0 16-bit stereo at the output rate (frame for frame),
//                    1 16-bit stereo at 48 kHz (interpolated),
//                    2 16-bit mono at 22.05 kHz (interpolated, a common voice format).
// The voices have different volumes and pans so that every gain is applied. The time column
// is per block; the per_frame counter is the time per output frame. The table at the end gives CPU
// time ratios, median (minimum): each run against the copy and against one voice of the same kind.
// Steady figures on a shared machine: bench_sound_mixer --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ratio_reporter.h"
#include "sound/audio_mixer.h"
#include "sound/audio_voice.h"

namespace {

using namespace velmira;

constexpr std::int32_t kOutputRate = 44100;
constexpr std::int32_t kBlock = 1024;

void countFrames(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kBlock);
    // Seconds per output frame.
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Copy(benchmark::State& state) {
    std::vector<std::int16_t> source(2 * kBlock, 1234), out(2 * kBlock);
    for (auto _ : state) {
        std::memcpy(out.data(), source.data(), out.size() * sizeof(std::int16_t));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    countFrames(state);
}

struct CFormat {
    std::int32_t rate;
    std::int32_t channels;
};

const CFormat kKinds[] = {{kOutputRate, 2}, {48000, 2}, {22050, 1}};

void BM_Mix(benchmark::State& state) {
    const auto voices = static_cast<std::int32_t>(state.range(0));
    const CFormat format = kKinds[state.range(1)];
    CAudioMixer mixer(kOutputRate);
    std::vector<std::unique_ptr<CAudioVoice>> list;
    for (std::int32_t v = 0; v < voices; ++v) {
        auto voice = std::make_unique<CAudioVoice>();
        const std::uint32_t bytes = static_cast<std::uint32_t>(format.rate * 2 * format.channels);
        if (voice->configure(format.rate, 16, format.channels, bytes, 1, false))
            return state.SkipWithError("configure");
        // A sawtooth, different per voice.
        auto* samples = voice->region(0);
        for (std::uint32_t i = 0; i + 1 < bytes; i += 2) {
            const auto s = static_cast<std::uint16_t>((i * (v + 3)) & 0x3FFF);
            samples[i] = static_cast<std::uint8_t>(s & 0xFF);
            samples[i + 1] = static_cast<std::uint8_t>(s >> 8);
        }
        voice->markFilled(0);
        voice->setVolume(-(v % 10) * 100);
        voice->setPan((v % 7 - 3) * 500);
        mixer.attach(*voice);
        mixer.start(*voice, true, 0);
        list.push_back(std::move(voice));
    }
    std::vector<std::int16_t> out(2 * kBlock);
    for (auto _ : state) {
        mixer.render(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    countFrames(state);
    for (auto& voice : list)
        mixer.detach(*voice);
}

BENCHMARK(BM_Copy)->Name("copy")->Apply(velmira::bench::withMinimum);
BENCHMARK(BM_Mix)
    ->Name("mix")
    ->ArgsProduct({{1, 8, 32, 64}, {0, 1, 2}})
    ->Apply(velmira::bench::withMinimum);

// The ratios described at the top.
void printTable(const velmira::bench::CRatioReporter& reporter) {
    std::printf("\nCPU time ratios, median (minimum) of the repetitions\n");
    std::printf("%-12s %18s %18s\n", "run", "over copy", "over mix/1/KIND");
    for (const std::string& name : reporter.names()) {
        if (name.rfind("mix/", 0) != 0) continue;
        const std::string kind = name.substr(name.rfind('/') + 1);
        std::printf("%-12s %18s %18s\n", name.c_str(), reporter.ratio(name, "copy").c_str(),
                    reporter.ratio(name, "mix/1/" + kind).c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    return velmira::bench::runWithRatios(
        argc, argv, [](velmira::bench::CRatioReporter& reporter) { printTable(reporter); });
}
