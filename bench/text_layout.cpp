// Laying out one message page: 400 characters of mixed Japanese and Latin text with a few ruby
// blocks, added unit by unit to a text layer (blocks, characters with their glyph layers, line
// breaking, alignment) after clearing the previous page. Glyphs are cached: the stand-in glyph
// source hands out ready tiles, so the figure is the layout's own cost, not the font
// renderer's.
//
// How to read the figures:
//   LayoutPage     one page laid out; its absolute time is printed at the end (the goal is at
//                  most 0.5 ms a page);
//   GlyphLookups   the same characters fetched from the glyph source one by one and nothing
//                  else, the baseline: LayoutPage over GlyphLookups is what the layout costs
//                  over the tile lookups it cannot avoid.
// Steady figures on a shared machine: bench_text_layout --benchmark_repetitions=7
// --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ratio_reporter.h"
#include "render/gdi_renderer.h"
#include "text/character_code.h"
#include "text/character_sets.h"
#include "text/stand_in_glyph_source.h"
#include "text/text_layer.h"

namespace {

using namespace velmira;

constexpr int kEncoding = 2;
constexpr std::size_t kPageCharacters = 400;

struct CSegment {
    std::string text;
    std::string ruby;
};

// The page as the message tags would hand it over: plain runs, ruby bases with their ruby, and
// one line feed; exactly kPageCharacters base characters.
const std::vector<CSegment>& page() {
    static const std::vector<CSegment> segments = [] {
        const std::vector<CSegment> pattern = {
            {"春の朝、駅前の小さな", ""},
            {"喫茶店", "きっさてん"},
            {"で", ""},
            {"彼女", "かのじょ"},
            {"は静かに本を読んでいた。The quick brown fox jumps over the lazy dog. ", ""},
            {"窓の外では", ""},
            {"桜", "さくら"},
            {"の花びらが風に舞い、「今日は少し遅くなるかもしれない」と彼は言った。", ""},
            {"\n", ""},
            {"Velmira draws every character as its own layer, 一文字ずつ。", ""},
        };
        std::vector<CSegment> out;
        std::size_t count = 0;
        for (std::size_t i = 0; count < kPageCharacters; i = (i + 1) % pattern.size()) {
            CSegment segment = pattern[i];
            if (segment.text == "\n") {
                out.push_back(segment);
                continue;
            }
            std::vector<std::string> chars = splitCharacters(segment.text, kEncoding);
            if (count + chars.size() > kPageCharacters) {
                // The last run is cut to end the page at exactly the character count.
                chars.resize(kPageCharacters - count);
                segment.text.clear();
                for (const std::string& c : chars)
                    segment.text += c;
                segment.ruby.clear();
            }
            count += chars.size();
            out.push_back(std::move(segment));
        }
        return out;
    }();
    return segments;
}

struct CBench {
    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
    std::shared_ptr<test::CStandInGlyphSource> glyphs =
        std::make_shared<test::CStandInGlyphSource>();
    std::shared_ptr<CTextLayer> layer;

    CBench() {
        glyphs->recordFonts = false;
        renderer->create(640, 480, kSurfaceFormatOpaque, true);
        layer = std::make_shared<CTextLayer>(renderer, glyphs, kEncoding);
        CTextLayer::CProperty p = layer->property();
        p.size = 20;
        p.rubySize = 10;
        layer->setProperty(p);
        // Every tile is made once here; the timed pages find them all cached.
        if (!layOut()) std::fprintf(stderr, "text_layout: the page does not fit the box\n");
    }

    // Lays the page out afresh; false when the box filled up.
    bool layOut() {
        layer->clearText();
        bool fits = true;
        for (const CSegment& s : page())
            fits &= !layer->addText(s.text, s.ruby).full;
        return fits;
    }
};

void BM_LayoutPage(benchmark::State& state) {
    CBench bench;
    for (auto _ : state) {
        if (!bench.layOut()) {
            state.SkipWithError("the page does not fit the box");
            break;
        }
        benchmark::DoNotOptimize(bench.layer->lines().data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPageCharacters));
    state.counters["lines"] = static_cast<double>(bench.layer->lines().size());
}

void BM_GlyphLookups(benchmark::State& state) {
    CBench bench;
    std::vector<std::uint16_t> codes;
    std::vector<std::uint16_t> rubyCodes;
    for (const CSegment& s : page()) {
        for (std::size_t pos = 0, n = 0; pos < s.text.size(); pos += n)
            codes.push_back(characterCode(s.text, pos, kEncoding, &n));
        for (std::size_t pos = 0, n = 0; pos < s.ruby.size(); pos += n)
            rubyCodes.push_back(characterCode(s.ruby, pos, kEncoding, &n));
    }
    test::CStandInGlyphSource& glyphs = *bench.glyphs;
    for (auto _ : state) {
        glyphs.setFont("", 20, false, false);
        for (std::uint16_t code : codes)
            benchmark::DoNotOptimize(glyphs.renderGlyph(code, 0xFFFFFF, 0, 0));
        glyphs.setFont("", 10, false, false);
        for (std::uint16_t code : rubyCodes)
            benchmark::DoNotOptimize(glyphs.renderGlyph(code, 0xFFFFFF, 0, 0));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPageCharacters));
}

// Keeps the absolute CPU time of a page beside the ratios.
class CLayoutReporter : public velmira::bench::CRatioReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_name.function_name != "BM_LayoutPage") continue;
            const double ms = run.GetAdjustedCPUTime() *
                              benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                              benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Iteration) {
                if (median_ == 0.0) median_ = minimum_ = ms;
            } else if (run.aggregate_name == "median") {
                median_ = ms;
            } else if (run.aggregate_name == "min") {
                minimum_ = ms;
            }
        }
        CRatioReporter::ReportRuns(runs);
    }

    void printSummary() const {
        std::printf("\nCPU time ratios, median (minimum) of the repetitions\n");
        std::printf("%-16s vs %-16s %s\n", "BM_LayoutPage", "BM_GlyphLookups",
                    ratio("BM_LayoutPage", "BM_GlyphLookups").c_str());
        if (median_ > 0.0)
            std::printf(
                "LayoutPage: %.3f ms (minimum %.3f ms) a page of %zu characters; goal at "
                "most 0.5 ms\n",
                median_, minimum_, kPageCharacters);
    }

private:
    double median_ = 0.0;
    double minimum_ = 0.0;
};

using velmira::bench::withMinimum;

}  // namespace

BENCHMARK(BM_GlyphLookups)->Unit(benchmark::kMicrosecond)->Apply(withMinimum);
BENCHMARK(BM_LayoutPage)->Unit(benchmark::kMicrosecond)->Apply(withMinimum);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CLayoutReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
