// The backlog's display costs: rebuilding a page from its tags, and the scroll-mode update
// pass of a full 101-page backlog after the layer moved by one page. Glyphs come from the
// stand-in glyph source (ready tiles), so the figures are the backlog's and the layout's own.
//
// How to read the figures:
//   ReplayPage      one page of 120 characters (prints, a line break, a font, ruby) rebuilt
//                   on a cleared text layer from its history;
//   LayOutText      the same text added to the layer directly, the baseline: ReplayPage over
//                   LayOutText is what replaying the tags adds to laying out the text;
//   ScrollOnePage   a bound 101-page backlog moved by one page, then its update pass: the
//                   visibility test of every page, one page layer rebuilt, one dropped, and
//                   the update of the pages on screen;
//   UpdateInPlace   the same update pass without moving, the baseline: ScrollOnePage over
//                   UpdateInPlace is the cost of the page that comes into view.
// Steady figures on a shared machine: bench_backlog --benchmark_repetitions=7
// --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "display/tween_registry.h"
#include "ratio_reporter.h"
#include "render/gdi_renderer.h"
#include "text/backlog.h"
#include "text/linkable_text_layer.h"
#include "text/stand_in_glyph_source.h"

namespace {

using namespace velmira;

constexpr int kEncoding = 2;

CScriptBlock tag(const char* name, const char* key = nullptr, const char* value = nullptr) {
    return key ? CScriptBlock(name, key, value, 1) : CScriptBlock(name, 1);
}

// 120 base characters: three runs of text, a line break, a font change and a ruby block.
const std::vector<CScriptBlock>& pageHistory() {
    static const std::vector<CScriptBlock> history = [] {
        CScriptBlock font = tag("font", "size", "22");
        font.setAttribute("color", "FFCC00");
        return std::vector<CScriptBlock>{
            tag("print", "data", "春の朝、駅前の小さな喫茶店で彼女は静かに本を読んでいた。"),
            tag("print", "data", "The quick brown fox jumps over the lazy dog."),
            tag("rt"),
            font,
            tag("print", "data", "窓の外では"),
            tag("ruby", "text", "さくら"),
            tag("print", "data", "桜"),
            tag("/ruby"),
            tag("print", "data", "の花びらが風に舞い、「今日は遅くなる」と彼は言った。"),
            tag("/font"),
        };
    }();
    return history;
}

struct CBench {
    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
    std::shared_ptr<test::CStandInGlyphSource> glyphs =
        std::make_shared<test::CStandInGlyphSource>();
    CTweenRegistry tweens;
    std::shared_ptr<CLinkableTextLayer> layer;
    CBackLog backlog;
    CFontProperty font{kEncoding};

    CBench() {
        glyphs->recordFonts = false;
        renderer->create(640, 480, kSurfaceFormatOpaque, true);
        layer = std::make_shared<CLinkableTextLayer>(renderer, glyphs, kEncoding, &tweens);
        font.left = 20;
        font.top = 340;
        font.width = 600;
        font.height = 120;
        font.size = 20;
        font.rubySize = 10;
        layer->setProperty(font);
        backlog.setVisibleArea([] { return TRectF(0, 0, 640, 480); });
        backlog.setMarginMiddle(10);
        // Every tile is made once here; the timed pages find them all cached.
        replay();
        layOutText();
    }

    void replay() {
        layer->clearText();
        layer->setProperty(font);
        backlog.replayPage(*layer, pageHistory(), {font}, false);
    }

    void layOutText() {
        layer->clearText();
        layer->setProperty(font);
        for (const CScriptBlock& t : pageHistory()) {
            if (t.name == "print") layer->addText(t.attribute("data"));
            if (t.name == "rt") layer->newLine(false);
        }
    }

    // 101 pages written from the layer, bound and laid out.
    void fillAndBind() {
        replay();
        for (std::size_t i = 0; i < CBackLog::kMaxPages; ++i)
            backlog.writePage(*layer, {font}, pageHistory(), true, "");
        backlog.bind(layer);
        backlog.update(CMatrix2D(), 1.0f);
    }
};

void BM_ReplayPage(benchmark::State& state) {
    CBench bench;
    for (auto _ : state) {
        bench.replay();
        benchmark::DoNotOptimize(bench.layer->lines().data());
    }
}

void BM_LayOutText(benchmark::State& state) {
    CBench bench;
    for (auto _ : state) {
        bench.layOutText();
        benchmark::DoNotOptimize(bench.layer->lines().data());
    }
}

void BM_ScrollOnePage(benchmark::State& state) {
    CBench bench;
    bench.fillAndBind();
    const float step = bench.backlog.page(0).height() + 10;
    const float bottom = bench.backlog.top();
    bool up = true;
    for (auto _ : state) {
        // One page up, then back down: each pass brings one page into view and drops one.
        bench.backlog.setTop(up ? bottom + step : bottom);
        up = !up;
        bench.backlog.update(CMatrix2D(), 1.0f);
        benchmark::DoNotOptimize(bench.backlog.displayedPageMin());
    }
    state.counters["shown"] = static_cast<double>(bench.backlog.displayedPageMax() -
                                                  bench.backlog.displayedPageMin() + 1);
}

void BM_UpdateInPlace(benchmark::State& state) {
    CBench bench;
    bench.fillAndBind();
    for (auto _ : state) {
        bench.backlog.update(CMatrix2D(), 1.0f);
        benchmark::DoNotOptimize(bench.backlog.displayedPageMin());
    }
}

using velmira::bench::withMinimum;

}  // namespace

BENCHMARK(BM_LayOutText)->Unit(benchmark::kMicrosecond)->Apply(withMinimum);
BENCHMARK(BM_ReplayPage)->Unit(benchmark::kMicrosecond)->Apply(withMinimum);
BENCHMARK(BM_UpdateInPlace)->Unit(benchmark::kMicrosecond)->Apply(withMinimum);
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMicrosecond)->Apply(withMinimum);

int main(int argc, char** argv) {
    return velmira::bench::runWithRatios(argc, argv, [](velmira::bench::CRatioReporter& reporter) {
        velmira::bench::printRatios(reporter, {{"BM_ReplayPage", "BM_LayOutText"},
                                               {"BM_ScrollOnePage", "BM_UpdateInPlace"}});
    });
}
