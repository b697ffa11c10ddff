// The cost of a glyph tile from the font renderer, with the IPA Gothic font file drawn by the
// FreeType source (the first source, a game's own font file).
//
//   miss/SIZE/OUTLINE  a glyph not in the cache: the source's glyph, a place in the atlas,
//                      the tile composed with an outline of OUTLINE pixels, the cache entry.
//                      Every iteration asks a new key (the colour changes), cycling through
//                      128 kana and kanji; the cache is emptied every 512 glyphs outside the
//                      timing, so the atlas pages made along the way count, as they do in a
//                      game.
//   hit/SIZE           the same glyphs again from a full cache: building the key, hashing it
//                      and copying the tile out.
//   source/SIZE        the baseline: the FreeType source's glyph alone (load and render), the
//                      part of a miss that is not the renderer's.
// One iteration is one glyph, so the time column is the time per glyph. The table at the end
// gives CPU time ratios, median (minimum): a miss against the source's glyph of the same size
// (what composing, packing and caching add), and for a hit how many hits the miss without
// outline of the same size costs.
// Steady figures on a shared machine: bench_glyph_render --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ratio_reporter.h"
#include "render/image_fixtures.h"
#include "text/font_fixtures.h"
#include "text/font_renderer.h"
#include "text/freetype_font.h"
#include "text/glyph_cache.h"

namespace {

using namespace velmira;

constexpr int kCacheRefill = 512;

// 64 hiragana and 64 common kanji, as UTF-16 codes.
const std::vector<std::uint16_t>& codes() {
    static const std::vector<std::uint16_t> list = [] {
        std::vector<std::uint16_t> out;
        for (std::uint16_t c = 0x3042; out.size() < 64; ++c)
            out.push_back(c);
        for (std::uint16_t c :
             {0x65E5, 0x672C, 0x4EBA, 0x5927, 0x5E74, 0x51FA, 0x4E2D, 0x5B50, 0x884C, 0x898B,
              0x6642, 0x4E0A, 0x4E0B, 0x524D, 0x5F8C, 0x65B9, 0x6C17, 0x5FC3, 0x624B, 0x76EE,
              0x8A00, 0x601D, 0x8A71, 0x805E, 0x77E5, 0x6765, 0x5E30, 0x5F85, 0x4F1A, 0x7686,
              0x5148, 0x751F, 0x5B66, 0x6821, 0x6559, 0x5BA4, 0x7A93, 0x98A8, 0x82B1, 0x6842,
              0x6708, 0x591C, 0x671D, 0x5915, 0x7A7A, 0x96E8, 0x96EA, 0x6D77, 0x5C71, 0x5DDD,
              0x68EE, 0x9053, 0x99C5, 0x8857, 0x5BB6, 0x90E8, 0x5C4B, 0x6238, 0x58F0, 0x97F3,
              0x5149, 0x5F71, 0x8272, 0x591A})
            out.push_back(c);
        return out;
    }();
    return list;
}

std::shared_ptr<CFreeTypeFont> openSource(int size) {
    auto source = std::make_shared<CFreeTypeFont>(std::make_shared<CFileFactory>(), kCharsetUtf8);
    if (velmira::test::installedFontFile().empty() ||
        source->open(velmira::test::installedFontFile(), 128, size, false, false, false))
        return nullptr;
    return source;
}

void BM_Source(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const std::shared_ptr<CFreeTypeFont> source = openSource(size);
    if (!source) return state.SkipWithError("IPA Gothic is not installed");
    std::size_t i = 0;
    CGlyphBitmap glyph;
    for (auto _ : state) {
        if (source->getGlyph(codes()[i++ % codes().size()], glyph)) {
            state.SkipWithError("no glyph");
            break;
        }
        benchmark::DoNotOptimize(glyph.bitmap);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Miss(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const std::shared_ptr<CFreeTypeFont> source = openSource(size);
    if (!source) return state.SkipWithError("IPA Gothic is not installed");
    CGlyphCache::instance().reset();
    CFontRenderer renderer(std::make_shared<test::CFakeRenderer>(), {source}, nullptr,
                           kCharsetUtf8);
    renderer.setFont(velmira::test::installedFontFile(), size, false, false);
    renderer.setOutline(static_cast<int>(state.range(1)));
    std::uint32_t i = 0;
    for (auto _ : state) {
        const CGlyphTile tile = renderer.renderGlyph(codes()[i % codes().size()], i, 0, 0xFFFFFF);
        benchmark::DoNotOptimize(tile.surface.get());
        if (++i % kCacheRefill == 0) {
            state.PauseTiming();
            CGlyphCache::instance().reset();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    CGlyphCache::instance().reset();
}

void BM_Hit(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const std::shared_ptr<CFreeTypeFont> source = openSource(size);
    if (!source) return state.SkipWithError("IPA Gothic is not installed");
    CGlyphCache::instance().reset();
    CFontRenderer renderer(std::make_shared<test::CFakeRenderer>(), {source}, nullptr,
                           kCharsetUtf8);
    renderer.setFont(velmira::test::installedFontFile(), size, false, false);
    // A cache of a few thousand tiles, as after a chapter of text in a few colours.
    for (std::uint32_t colour = 0; colour < 16; ++colour)
        for (std::uint16_t code : codes())
            renderer.renderGlyph(code, colour, 0, 0);
    std::size_t i = 0;
    for (auto _ : state) {
        const CGlyphTile tile = renderer.renderGlyph(codes()[i++ % codes().size()], 7, 0, 0);
        benchmark::DoNotOptimize(tile.surface.get());
    }
    state.SetItemsProcessed(state.iterations());
    CGlyphCache::instance().reset();
}

BENCHMARK(BM_Source)->Name("source")->Arg(24)->Arg(48)->Apply(velmira::bench::withMinimum);
BENCHMARK(BM_Miss)
    ->Name("miss")
    ->ArgsProduct({{24, 48}, {0, 2, 4}})
    ->Apply(velmira::bench::withMinimum);
BENCHMARK(BM_Hit)->Name("hit")->Arg(24)->Arg(48)->Apply(velmira::bench::withMinimum);

// The ratios described at the top.
void printTable(const velmira::bench::CRatioReporter& reporter) {
    std::printf("\nCPU time ratios, median (minimum) of the repetitions\n");
    std::printf("%-16s %18s %18s\n", "run", "over source", "miss/SIZE/0 over");
    for (const std::string& name : reporter.names()) {
        if (name.rfind("source/", 0) == 0) continue;
        const std::string size = name.substr(name.find('/') + 1, 2);
        const bool miss = name.rfind("miss/", 0) == 0;
        std::printf("%-16s %18s %18s\n", name.c_str(),
                    miss ? reporter.ratio(name, "source/" + size).c_str() : "",
                    miss ? "" : reporter.ratio("miss/" + size + "/0", name).c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    return velmira::bench::runWithRatios(
        argc, argv, [](velmira::bench::CRatioReporter& reporter) { printTable(reporter); });
}
