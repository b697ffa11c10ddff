// Tweens and transitions on the software compositor.
//
// How to read the figures: the table printed at the end gives ratios of CPU times against a
// baseline run in the same process (with --benchmark_repetitions=N the ratio of the medians
// and, in brackets, of the fastest repetitions):
//   TweenAdvance/N       one frame of N running layer tweens made by `lytween` (linear, on N
//                        layers), over DirectSetLeft/N, the same N property writes made
//                        directly; the per-tween time is in the counters (ns per item).
//   RuleWipeStep/R       the transition layer's draw in one 1080p frame of a rule wipe whose
//                        step has moved, over NormalBlend, the normal blend of one full-screen
//                        layer with per-pixel alpha; the goal is at most 2. R is the rule: 0 a
//                        diagonal wipe with some grain, 1 noise everywhere (a dissolve).
//   RuleWipeFrame        a whole 1080p stage frame during a rule wipe (the old picture, the
//                        wipe), over StageFrame, a stage frame of one full-screen layer.
// Steady figures on a shared machine: bench_transition --benchmark_repetitions=7
// --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/layer.h"
#include "display/tween_tags.h"
#include "display/velmira_layer.h"
#include "engine/tag_log.h"
#include "platform/headless/headless_window.h"
#include "ratio_reporter.h"
#include "render/png_image.h"
#include "render/stage.h"
#include "render/surface.h"
#include "script/script_block.h"

namespace {

using namespace velmira;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kVague = 16;

// ---- tweens ----

class CQuietLog : public ITagLog {
public:
    void log(int, std::string_view) override {}
    void logTag(int, const CScriptBlock&, std::string_view) override {}
};

// Just what `lytween` needs: a root, a registry and a log.
class CBenchTweenHost : public ITweenTagHost {
public:
    CBenchTweenHost() : root_(std::make_shared<CVelmiraLayer>(0)) {}
    ITagLog& tagLog() override { return log_; }
    const std::shared_ptr<CVelmiraLayer>& rootLayer() override { return root_; }
    CTweenRegistry& tweens() override { return tweens_; }
    CMessageLayerTweens& messageLayerTweens() override { return messageLayerTweens_; }
    CTweenSequence& tweenSequence() override { return sequence_; }
    std::shared_ptr<IDisplayObject> messageLayer(const std::string&) override { return nullptr; }
    void waitForTween(std::int32_t) override {}
    void deleteLayer(const CScriptBlock&) override {}
    void runEventRecord(const CScriptBlock&) override {}
    std::string currentFile() override { return {}; }
    void recordLayerTag(const CScriptBlock&) override {}
    void appendLayerTag(const CScriptBlock&) override {}
    void removeLayerTags(const std::string&, const std::string&) override {}

private:
    CQuietLog log_;
    std::shared_ptr<CVelmiraLayer> root_;
    CTweenRegistry tweens_;
    CMessageLayerTweens messageLayerTweens_;
    CTweenSequence sequence_;
};

// N leaf layers, each with an endless linear `left` tween (a long one, so it never ends).
struct CTweenScene {
    CBenchTweenHost host;
    std::vector<std::shared_ptr<CVelmiraLayer>> layers;

    explicit CTweenScene(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string id = std::to_string(i);
            auto layer = std::make_shared<CVelmiraLayer>(std::make_shared<CLayer>(), 0);
            host.rootLayer()->setChild(id, layer);
            layers.push_back(layer);
            CScriptBlock tag("lytween", 1);
            tag.setAttribute("id", id);
            tag.setAttribute("param", "left");
            tag.setAttribute("from", "0");
            tag.setAttribute("to", "1000");
            tag.setAttribute("time", "100000");
            tag.setAttribute("loop", "-1");
            lytweenTag(tag, true, host);
        }
        host.tweens().advanceTweens(1);
    }
};

void BM_TweenAdvance(benchmark::State& state) {
    CTweenScene scene(static_cast<int>(state.range(0)));
    std::uint32_t now = 1;
    for (auto _ : state) {
        now += 16;
        scene.host.tweens().advanceTweens(now);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DirectSetLeft(benchmark::State& state) {
    CTweenScene scene(static_cast<int>(state.range(0)));
    float left = 0.0f;
    for (auto _ : state) {
        left += 0.16f;
        for (const auto& layer : scene.layers)
            layer->setLeft(left);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// ---- pictures ----

// Straight-alpha pixels: a soft-edged figure over transparent surroundings, random colours.
std::shared_ptr<ISurface> figure(IGraphicsRenderer& renderer) {
    auto s = renderer.createSurface();
    s->create(kWidth, kHeight, kSurfaceFormatAlpha, false);
    std::uint32_t seed = 7;
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(s->row(y));
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int dx = x - kWidth / 2, dy = y - kHeight / 2;
            const int d = (dx * dx) / 64 + (dy * dy) / 36;
            const std::uint32_t a = d < 9000 ? 255u : d < 9255 ? 255u - (d - 9000) : 0u;
            row[x] = (a << 24) | (seed >> 8);
        }
    }
    return s;
}

std::shared_ptr<ISurface> plain(IGraphicsRenderer& renderer, std::uint32_t colour) {
    auto s = renderer.createSurface();
    s->create(kWidth, kHeight, kSurfaceFormatOpaque, false);
    s->fill(colour);
    return s;
}

// Rules of the stage's size: a diagonal wipe with some grain (most rules are smooth), or
// noise everywhere (a dissolve, the worst case: no block of the rule is all on one side of
// the edge).
enum Rule : int { kDiagonal, kNoise };

std::shared_ptr<ISurface> rule(IGraphicsRenderer& renderer, Rule kind = kDiagonal) {
    auto s = renderer.createSurface();
    s->create(kWidth, kHeight, kSurfaceFormatMask, false);
    std::uint32_t seed = 3;
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = s->row(y);
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = static_cast<std::uint8_t>(
                kind == kNoise ? seed >> 24 : (x + y) * 248 / (kWidth + kHeight) + (seed >> 29));
        }
    }
    return s;
}

struct CStageBench {
    CHeadlessWindow window{kWidth, kHeight};
    std::unique_ptr<CStage> stage;

    CStageBench() {
        CStage::Settings settings;
        settings.stageWidth = kWidth;
        settings.stageHeight = kHeight;
        stage = std::make_unique<CStage>(window, settings, nullptr, nullptr);
    }
    IGraphicsRenderer& renderer() { return *stage->renderer(); }
    std::shared_ptr<ILayer> layer(std::shared_ptr<ISurface> surface) {
        auto page = renderer().createLayer();
        page->setSurface(std::move(surface));
        return page;
    }
};

void BM_NormalBlend(benchmark::State& state) {
    CStageBench bench;
    auto layer = bench.layer(figure(bench.renderer()));
    for (auto _ : state) {
        layer->draw(CMatrix2D(), 1.0f);
        layer->commitChanges();
        benchmark::ClobberMemory();
    }
}

// The transition layer of a rule wipe: the stage-sized opaque image of the new picture, masked
// by the rule; every frame the wipe's step moves on.
void BM_RuleWipeStep(benchmark::State& state) {
    CStageBench bench;
    auto layer = bench.layer(plain(bench.renderer(), 0xFF336699u));
    layer->setMask(rule(bench.renderer(), static_cast<Rule>(state.range(0))));
    int step = -kVague;
    for (auto _ : state) {
        step = step >= 255 + kVague ? -kVague : step + 1;
        layer->setMaskTransition(kVague, step);
        layer->draw(CMatrix2D(), 1.0f);
        layer->commitChanges();
        benchmark::ClobberMemory();
    }
}

// A stage showing one full-screen layer; with `wipe`, a rule wipe to another one runs.
void stageFrames(benchmark::State& state, bool wipe) {
    CStageBench bench;
    CStage& stage = *bench.stage;
    const auto figureLayer = bench.layer(figure(bench.renderer()));
    const auto plainLayer = bench.layer(plain(bench.renderer(), 0xFF336699u));
    // The figure is shown; a wipe changes it to the plain picture.
    const auto show = [&] {
        stage.root()->setChild("bg", std::make_shared<CVelmiraLayer>(figureLayer, 0));
        stage.commit();
    };
    show();
    CTweenRegistry tweens;
    std::uint32_t now = 1;
    // The rule goes through the image loaders by name, as `trans` loads it.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velmira_bench_" + std::to_string(getpid()));
    const std::string rulePath = (folder / "rule.png").string();
    if (wipe) {
        std::filesystem::create_directories(folder);
        COutputBuffer png(1 << 20);
        CPng().save(*rule(bench.renderer()), png, 1);
        std::ofstream(rulePath, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
    }
    const auto begin = [&] {
        show();
        stage.root()->setChild("bg", std::make_shared<CVelmiraLayer>(plainLayer, 0));
        // One step a frame: 255 + 2 x vague steps at 16 ms.
        const auto start = stage.transition().beginRule(
            tweens, rulePath, kVague, (255 + 2 * kVague) * 16, [&] { stage.commit(); });
        if (start.tween == 0) state.SkipWithError("the rule transition did not start");
    };
    if (wipe) begin();
    for (auto _ : state) {
        now += 16;
        tweens.advanceTweens(now);
        if (wipe && !stage.transition().active()) {
            state.PauseTiming();
            begin();
            state.ResumeTiming();
        }
        stage.draw();
        benchmark::ClobberMemory();
    }
    if (wipe) std::filesystem::remove_all(folder);
}

void BM_StageFrame(benchmark::State& state) {
    stageFrames(state, false);
}

void BM_RuleWipeFrame(benchmark::State& state) {
    stageFrames(state, true);
}

void printRatios(const velmira::bench::CRatioReporter& reporter) {
    std::printf("\nCPU time ratios, median (minimum) of the repetitions\n");
    const char* const pairs[][2] = {
        {"BM_TweenAdvance/10000", "BM_DirectSetLeft/10000"},
        {"BM_RuleWipeStep/0", "BM_NormalBlend"},
        {"BM_RuleWipeStep/1", "BM_NormalBlend"},
        {"BM_RuleWipeFrame", "BM_StageFrame"},
        {"BM_RuleWipeFrame", "BM_NormalBlend"},
    };
    for (const auto& [name, baseline] : pairs)
        std::printf("%-24s vs %-24s %s\n", name, baseline, reporter.ratio(name, baseline).c_str());
}

using velmira::bench::withMinimum;

}  // namespace

BENCHMARK(BM_DirectSetLeft)->Arg(10000)->Apply(withMinimum);
BENCHMARK(BM_TweenAdvance)->Arg(10000)->Apply(withMinimum);
BENCHMARK(BM_NormalBlend)->Unit(benchmark::kMillisecond)->Apply(withMinimum);
BENCHMARK(BM_RuleWipeStep)
    ->Arg(kDiagonal)
    ->Arg(kNoise)
    ->Unit(benchmark::kMillisecond)
    ->Apply(withMinimum);
BENCHMARK(BM_StageFrame)->Unit(benchmark::kMillisecond)->Apply(withMinimum);
BENCHMARK(BM_RuleWipeFrame)->Unit(benchmark::kMillisecond)->Apply(withMinimum);

int main(int argc, char** argv) {
    return velmira::bench::runWithRatios(
        argc, argv, [](velmira::bench::CRatioReporter& reporter) { printRatios(reporter); });
}
