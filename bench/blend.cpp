// Full-frame normal-mode blend of a straight-alpha layer onto the opaque window frame, the most
// common draw of the software compositor, at 1280x720 and 1920x1080.
//
// How to read the figures: every blend is timed against two baselines run in the same process,
// and the table printed at the end gives the ratios of CPU times (with --benchmark_repetitions=N
// the ratio of the medians and, in brackets, of the fastest repetitions, which steadies them on
// a busy machine):
//   vs memcpy  the blend's time over memcpy/WxH, a copy of a frame of the same size (the goal is
//              at most 1.5);
//   vs pixman  the blend's time over pixman_over/WxH/CASE/A, the library peer: pixman's OVER
//              composite of the same source, premultiplied outside the timed loop, a8r8g8b8
//              onto x8r8g8b8 (A < 255 through a solid mask of alpha A); the goal is at most 1.0.
// Names are LEVEL/WxH/CASE/A. LEVEL is scalar (the reference arithmetic), sse2, avx2 (skipped
// without AVX2) or dispatch (blendNormalAlphaOntoOpaque, the level chosen at run time; its label
// names it). CASE is the source's alpha: sprite, the main figure (a figure that is mostly opaque,
// with soft anti-aliased edges and transparent surroundings; the label gives the shares of
// opaque, transparent and partial pixels); random, every alpha uniformly random (no run of equal
// alpha, the worst case for the fast paths); opaque, every alpha 255. A is the layer alpha: 255
// takes one multiply a channel, below 255 two (the slow scalar reference runs at 255 only).
// Steady figures on a shared machine: bench_blend --benchmark_repetitions=7
// --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ratio_reporter.h"
#include "render/blend_avx2.h"
#include "render/blend_dispatch.h"
#include "render/blend_scalar.h"
#include "render/blend_sse2.h"

namespace {

enum Case : int { kSprite, kRandom, kOpaque };
const char* const kCaseNames[] = {"sprite", "random", "opaque"};

struct CSize {
    int width;
    int height;
    std::size_t pixels() const { return static_cast<std::size_t>(width) * height; }
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// The share of each pixel a union of ellipses covers, with an edge about two pixels soft.
double figureCoverage(double x, double y, const CSize& size) {
    struct CEllipse {
        double cx, cy, rx, ry;
    };
    const double w = size.width, h = size.height;
    const CEllipse shapes[] = {
        {0.30 * w, 1.05 * h, 0.24 * w, 0.70 * h},  // first figure: body
        {0.30 * w, 0.28 * h, 0.09 * w, 0.20 * h},  // head
        {0.70 * w, 1.00 * h, 0.27 * w, 0.75 * h},  // second figure
        {0.70 * w, 0.22 * h, 0.10 * w, 0.19 * h},
        {0.50 * w, 0.95 * h, 0.50 * w, 0.30 * h},  // the ground they stand on
    };
    double best = 0.0;
    for (const CEllipse& e : shapes) {
        const double dx = (x - e.cx) / e.rx, dy = (y - e.cy) / e.ry;
        const double f = std::sqrt(dx * dx + dy * dy);
        // Distance to the edge in pixels, roughly; positive inside.
        const double inside = (1.0 - f) * std::min(e.rx, e.ry);
        best = std::max(best, std::clamp(0.5 + inside / 2.0, 0.0, 1.0));
    }
    return best;
}

// Straight-alpha source pixels (blue, green, red, alpha) with random colours.
std::vector<std::uint8_t> makeSource(const CSize& size, Case kind) {
    std::vector<std::uint8_t> pixels(size.pixels() * 4);
    std::mt19937 random(7);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * size.width + x) * 4];
            const std::uint32_t bits = random();
            p[0] = static_cast<std::uint8_t>(bits);
            p[1] = static_cast<std::uint8_t>(bits >> 8);
            p[2] = static_cast<std::uint8_t>(bits >> 16);
            if (kind == kRandom) {
                p[3] = static_cast<std::uint8_t>(bits >> 24);
            } else if (kind == kOpaque) {
                p[3] = 255;
            } else {
                p[3] = static_cast<std::uint8_t>(
                    std::lround(255.0 * figureCoverage(x + 0.5, y + 0.5, size)));
            }
        }
    }
    return pixels;
}

// An opaque frame: random colours, alpha bytes 255.
std::vector<std::uint8_t> makeTarget(const CSize& size) {
    std::vector<std::uint8_t> pixels(size.pixels() * 4);
    std::mt19937 random(11);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const std::uint32_t bits = random() | 0xFF000000u;
        std::memcpy(&pixels[i], &bits, 4);
    }
    return pixels;
}

// Sources are made once per size and case; every benchmark copies them into buffers of its own.
const std::vector<std::uint8_t>& source(const CSize& size, Case kind) {
    static std::map<std::pair<std::size_t, int>, std::vector<std::uint8_t>> cache;
    auto [it, added] = cache.try_emplace({size.pixels(), kind});
    if (added) it->second = makeSource(size, kind);
    return it->second;
}

std::string alphaShares(const std::vector<std::uint8_t>& pixels) {
    std::size_t opaque = 0, clear = 0;
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        opaque += pixels[i] == 255;
        clear += pixels[i] == 0;
    }
    const double n = static_cast<double>(pixels.size() / 4) / 100.0;
    char text[96];
    std::snprintf(text, sizeof text, "opaque %.0f%% clear %.0f%% partial %.0f%%", opaque / n,
                  clear / n, (pixels.size() / 4 - opaque - clear) / n);
    return text;
}

void setCounters(benchmark::State& state, const CSize& size) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size.pixels()) * 4);
}

void runMemcpy(benchmark::State& state, CSize size) {
    std::vector<std::uint8_t> from = source(size, kRandom);
    std::vector<std::uint8_t> to = makeTarget(size);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, size);
}

using BlendFunction = void (*)(std::uint8_t*, const std::uint8_t*, int, int);

// The whole frame row by row, as the compositor draws it.
void runBlend(benchmark::State& state, BlendFunction blend, CSize size, Case kind, int alpha) {
    std::vector<std::uint8_t> from = source(size, kind);
    std::vector<std::uint8_t> to = makeTarget(size);
    const std::size_t pitch = static_cast<std::size_t>(size.width) * 4;
    for (auto _ : state) {
        for (int y = 0; y < size.height; ++y)
            blend(to.data() + y * pitch, from.data() + y * pitch, size.width, alpha);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, size);
    std::string label = kind == kSprite ? alphaShares(from) : std::string(kCaseNames[kind]);
    if (blend == velmira::blendNormalAlphaOntoOpaque)
        label += std::string(", ") + velmira::blendSimdLevelName();
    state.SetLabel(label);
}

void runPixman(benchmark::State& state, CSize size, Case kind, int alpha) {
    // Premultiplied copy of the source, made outside the timed loop.
    std::vector<std::uint8_t> from = source(size, kind);
    for (std::size_t i = 0; i < from.size(); i += 4) {
        const int a = from[i + 3];
        for (int ch = 0; ch < 3; ++ch)
            from[i + ch] = static_cast<std::uint8_t>((from[i + ch] * a + 127) / 255);
    }
    std::vector<std::uint8_t> to = makeTarget(size);
    const int stride = size.width * 4;
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, size.width, size.height,
                                 reinterpret_cast<std::uint32_t*>(from.data()), stride);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, size.width, size.height,
                                 reinterpret_cast<std::uint32_t*>(to.data()), stride);
    pixman_image_t* mask = nullptr;
    if (alpha < 255) {
        const auto a16 = static_cast<std::uint16_t>(alpha * 257);
        const pixman_color_t colour = {0, 0, 0, a16};
        mask = pixman_image_create_solid_fill(&colour);
    }
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, size.width,
                                 size.height);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    if (mask != nullptr) pixman_image_unref(mask);
    pixman_image_unref(dst);
    pixman_image_unref(src);
    setCounters(state, size);
}

constexpr CSize kSizes[] = {{1280, 720}, {1920, 1080}};

// LEVEL/WxH, with /CASE/A when kind is not negative.
std::string benchName(const char* level, const CSize& size, int kind = -1, int alpha = 0) {
    char text[96];
    if (kind < 0) {
        std::snprintf(text, sizeof text, "%s/%dx%d", level, size.width, size.height);
    } else {
        std::snprintf(text, sizeof text, "%s/%dx%d/%s/A%d", level, size.width, size.height,
                      kCaseNames[kind], alpha);
    }
    return text;
}

void registerAll() {
#if defined(__x86_64__) || defined(__i386__)
    const bool avx2 = velmira::blendAvx2Compiled() && __builtin_cpu_supports("avx2");
#else
    const bool avx2 = false;
#endif
    for (const CSize& size : kSizes) {
        velmira::bench::withMinimum(
            benchmark::RegisterBenchmark(benchName("memcpy", size).c_str(), runMemcpy, size));
        for (const Case kind : {kSprite, kRandom, kOpaque}) {
            for (const int alpha : {255, 128}) {
                const auto add = [&](const char* level, BlendFunction blend) {
                    velmira::bench::withMinimum(
                        benchmark::RegisterBenchmark(benchName(level, size, kind, alpha).c_str(),
                                                     runBlend, blend, size, kind, alpha));
                };
                velmira::bench::withMinimum(benchmark::RegisterBenchmark(
                    benchName("pixman_over", size, kind, alpha).c_str(), runPixman, size, kind,
                    alpha));
                // The reference is slow: once a case, at full layer alpha.
                if (alpha == 255) add("scalar", velmira::blendNormalAlphaOntoOpaqueScalar);
                add("sse2", velmira::blendNormalAlphaOntoOpaqueSse2);
                if (avx2) add("avx2", velmira::blendNormalAlphaOntoOpaqueAvx2);
                add("dispatch", velmira::blendNormalAlphaOntoOpaque);
            }
        }
    }
}

// The ratio table: every blend against memcpy of the same size and pixman on the same case.
void printRatios(const velmira::bench::CRatioReporter& reporter) {
    std::printf("\nCPU time ratios, median (minimum) of the repetitions\n");
    std::printf("%-32s %16s %16s\n", "blend", "vs memcpy", "vs pixman");
    for (const std::string& name : reporter.names()) {
        const std::size_t slash = name.find('/');
        const std::string level = name.substr(0, slash);
        if (level == "memcpy" || level == "pixman_over") continue;
        const std::string rest = name.substr(slash);  // /WxH/CASE/A
        const std::string size = rest.substr(0, rest.find('/', 1));
        std::printf("%-32s %16s %16s\n", name.c_str(),
                    reporter.ratio(name, "memcpy" + size).c_str(),
                    reporter.ratio(name, "pixman_over" + rest).c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    return velmira::bench::runWithRatios(
        argc, argv, [](velmira::bench::CRatioReporter& reporter) { printRatios(reporter); });
}
