// Full-frame normal-mode blend of a straight-alpha layer onto the opaque window frame, the most
// common draw of the software compositor. BM_Memcpy copies a frame of the same size and is the
// baseline: read the blend figures as multiples of it. BM_BlendScalar is the reference
// arithmetic, BM_BlendSse2 the vector path; the second argument is the layer alpha (255 takes
// one multiply a channel, below 255 two).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "render/blend_scalar.h"
#include "render/blend_sse2.h"

namespace {

struct Frame {
    std::vector<std::uint8_t> source;
    std::vector<std::uint8_t> target;
};

Frame makeFrame(int pixels) {
    Frame f;
    f.source.resize(static_cast<std::size_t>(pixels) * 4);
    f.target.resize(static_cast<std::size_t>(pixels) * 4);
    std::mt19937 random(7);
    for (std::uint8_t& b : f.source)
        b = static_cast<std::uint8_t>(random());
    for (std::uint8_t& b : f.target)
        b = static_cast<std::uint8_t>(random());
    return f;
}

void setCounters(benchmark::State& state, int pixels) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels) * 4);
}

void BM_Memcpy(benchmark::State& state) {
    const int pixels = static_cast<int>(state.range(0));
    Frame f = makeFrame(pixels);
    for (auto _ : state) {
        std::memcpy(f.target.data(), f.source.data(), f.source.size());
        benchmark::DoNotOptimize(f.target.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, pixels);
}

void BM_BlendScalar(benchmark::State& state) {
    const int pixels = static_cast<int>(state.range(0));
    Frame f = makeFrame(pixels);
    velmira::CBlendSettings settings;
    settings.mode = velmira::kBlendNormal;
    settings.sourceFormat = 2;
    settings.alpha = static_cast<int>(state.range(1));
    settings.targetFormat = 1;
    for (auto _ : state) {
        velmira::blendRowScalar(f.target.data(), f.source.data(), pixels, settings);
        benchmark::DoNotOptimize(f.target.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, pixels);
}

void BM_BlendSse2(benchmark::State& state) {
    const int pixels = static_cast<int>(state.range(0));
    Frame f = makeFrame(pixels);
    const int alpha = static_cast<int>(state.range(1));
    for (auto _ : state) {
        velmira::blendNormalAlphaOntoOpaqueSse2(f.target.data(), f.source.data(), pixels, alpha);
        benchmark::DoNotOptimize(f.target.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, pixels);
}

constexpr std::int64_t k720p = 1280 * 720;
constexpr std::int64_t k1080p = 1920 * 1080;

}  // namespace

BENCHMARK(BM_Memcpy)->Arg(k720p)->Arg(k1080p);
BENCHMARK(BM_BlendScalar)->Args({k720p, 255})->Args({k1080p, 255})->Args({k1080p, 128});
BENCHMARK(BM_BlendSse2)->Args({k720p, 255})->Args({k1080p, 255})->Args({k1080p, 128});

BENCHMARK_MAIN();
