// A typical scene through the whole software path at 1920x1080: a background, three character
// sprites with soft edges and a half-transparent message box, updated and drawn by the stage
// every frame (power saving off). BM_SceneFrame is one frame; BM_FrameMemcpy copies one frame
// of the same size as the memory-bandwidth baseline, so the ratio of the two says how many
// frame copies a frame costs. The goal is at most 4 ms per frame on this class of machine.
// BM_SceneFrameRotated turns one sprite by 5 degrees: it is resampled once and then blended
// like the others. BM_SceneFrameFading draws the background at half alpha.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "display/layer.h"
#include "platform/headless/headless_window.h"
#include "render/stage.h"
#include "render/surface.h"

namespace {

using namespace velmira;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::shared_ptr<ISurface> background(CStage& stage) {
    auto s = stage.renderer()->createSurface();
    s->create(kWidth, kHeight, kSurfaceFormatOpaque, false);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(s->row(y));
        for (int x = 0; x < kWidth; ++x)
            row[x] = 0xFF000000u | static_cast<std::uint32_t>((x * 255 / kWidth) << 16) |
                     static_cast<std::uint32_t>((y * 255 / kHeight) << 8) | 0x40u;
    }
    return s;
}

// An ellipse-shaped figure: opaque inside, a 12-pixel soft edge, transparent outside.
std::shared_ptr<ISurface> sprite(CStage& stage, int w, int h, std::uint32_t colour) {
    auto s = stage.renderer()->createSurface();
    s->create(w, h, kSurfaceFormatAlpha, false);
    const float cx = static_cast<float>(w) / 2, cy = static_cast<float>(h) / 2;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(s->row(y));
        for (int x = 0; x < w; ++x) {
            const float dx = (static_cast<float>(x) - cx) / cx;
            const float dy = (static_cast<float>(y) - cy) / cy;
            const float edge = (1.0f - std::sqrt(dx * dx + dy * dy)) * cx / 12.0f;
            const float a = edge <= 0 ? 0 : edge >= 1 ? 1 : edge;
            row[x] = (static_cast<std::uint32_t>(a * 255.0f) << 24) | (colour & 0xFFFFFF);
        }
    }
    return s;
}

std::shared_ptr<ISurface> messageBox(CStage& stage) {
    auto s = stage.renderer()->createSurface();
    s->create(1800, 300, kSurfaceFormatAlpha, false);
    s->fill(0xC0101030u);
    return s;
}

struct Scene {
    CHeadlessWindow window{kWidth, kHeight};
    std::unique_ptr<CStage> stage;
    std::shared_ptr<ILayer> rotated;
    std::shared_ptr<ILayer> backdrop;

    explicit Scene(float rotation, float backgroundAlpha = 1.0f) {
        CStage::Settings settings;
        settings.stageWidth = kWidth;
        settings.stageHeight = kHeight;
        stage = std::make_unique<CStage>(window, settings, nullptr, nullptr);
        auto add = [&](const char* name, std::shared_ptr<ISurface> surface, float left, float top,
                       float alpha) {
            auto layer = stage->renderer()->createLayer();
            layer->setSurface(std::move(surface));
            layer->setLeft(left);
            layer->setTop(top);
            layer->setAlpha(alpha);
            stage->root()->setChild(name, layer);
            return layer;
        };
        backdrop = add("0", background(*stage), 0, 0, backgroundAlpha);
        add("1", sprite(*stage, 600, 900, 0xE0A080), 100, 180, 1.0f);
        rotated = add("2", sprite(*stage, 600, 900, 0x80A0E0), 660, 150, 1.0f);
        rotated->setRotate(rotation);
        add("3", sprite(*stage, 600, 900, 0xA0E080), 1220, 180, 1.0f);
        add("4", messageBox(*stage), 60, 760, 0.9f);
        stage->commit();
    }
};

void runScene(benchmark::State& state, float rotation, float backgroundAlpha = 1.0f) {
    Scene scene(rotation, backgroundAlpha);
    for (auto _ : state) {
        scene.stage->update();
        scene.stage->draw();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SceneFrame(benchmark::State& state) {
    runScene(state, 0.0f);
}

void BM_SceneFrameRotated(benchmark::State& state) {
    runScene(state, 5.0f);
}

// The background fading (layer alpha 0.5): every background pixel is blended, not copied.
void BM_SceneFrameFading(benchmark::State& state) {
    runScene(state, 0.0f, 0.5f);
}

void BM_FrameMemcpy(benchmark::State& state) {
    std::vector<std::uint32_t> a(static_cast<std::size_t>(kWidth) * kHeight, 1);
    std::vector<std::uint32_t> b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneFrameRotated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneFrameFading)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
