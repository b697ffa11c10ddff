// The full-window movie picture drawn over the composed frame, for a 1280 x 720 movie, against
// one memcpy of a 1280 x 720 frame (the memory-bandwidth baseline) run in the same process.
//   BM_Memcpy720p           copy of one 720p 32-bit frame (3,686,400 bytes)
//   BM_DrawSameFrame        a draw between two movie frames: the picture kept from the last
//                           conversion copied into a 720p window (what most 60 Hz draws of a
//                           30 fps movie cost)
//   BM_DrawNewFrame         a new decoded 4:2:0 frame converted to 32-bit and drawn into a 720p
//                           window
//   BM_DrawNewFrameTo1080p  the same scaled up into a 1920 x 1080 window (bars included)
// The table printed at the end gives each figure's time over the memcpy's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "ratio_reporter.h"
#include "render/surface.h"
#include "video/movie_picture.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

using namespace velmira;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A decoded-looking 4:2:0 frame: smooth gradients with a little noise.
AVFrame* movieFrame() {
    static AVFrame* frame = [] {
        AVFrame* f = av_frame_alloc();
        f->format = AV_PIX_FMT_YUV420P;
        f->width = kWidth;
        f->height = kHeight;
        if (av_frame_get_buffer(f, 0) < 0) return f;
        std::uint32_t noise = 12345;
        for (int plane = 0; plane < 3; ++plane) {
            const int w = plane == 0 ? kWidth : kWidth / 2;
            const int h = plane == 0 ? kHeight : kHeight / 2;
            for (int y = 0; y < h; ++y) {
                std::uint8_t* row = f->data[plane] + y * f->linesize[plane];
                for (int x = 0; x < w; ++x) {
                    noise = noise * 1103515245u + 12345u;
                    row[x] = static_cast<std::uint8_t>(
                        (x / 6 + y / 4 + plane * 40 + static_cast<int>((noise >> 16) & 7)) & 255);
                }
            }
        }
        return f;
    }();
    return frame;
}

void BM_Memcpy720p(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
    std::vector<std::uint8_t> from(bytes, 7), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy720p)->Unit(benchmark::kMicrosecond)->Apply(bench::withMinimum);

void drawInto(benchmark::State& state, int width, int height, bool newFrame) {
    CSurface target;
    target.create(width, height, kSurfaceFormatOpaque, true);
    CMoviePicture picture;
    picture.setFrame(movieFrame());
    picture.drawOver(target);
    for (auto _ : state) {
        if (newFrame) picture.setFrame(movieFrame());
        picture.drawOver(target);
        benchmark::DoNotOptimize(target.row(0));
        benchmark::ClobberMemory();
    }
}

void BM_DrawSameFrame(benchmark::State& state) {
    drawInto(state, kWidth, kHeight, false);
}
BENCHMARK(BM_DrawSameFrame)->Unit(benchmark::kMicrosecond)->Apply(bench::withMinimum);

void BM_DrawNewFrame(benchmark::State& state) {
    drawInto(state, kWidth, kHeight, true);
}
BENCHMARK(BM_DrawNewFrame)->Unit(benchmark::kMicrosecond)->Apply(bench::withMinimum);

void BM_DrawNewFrameTo1080p(benchmark::State& state) {
    drawInto(state, 1920, 1080, true);
}
BENCHMARK(BM_DrawNewFrameTo1080p)->Unit(benchmark::kMicrosecond)->Apply(bench::withMinimum);

void printTable(const bench::CRatioReporter& reporter) {
    std::printf("\nCPU time over one memcpy of a 720p frame, median (fastest):\n");
    for (const char* name : {"BM_DrawSameFrame", "BM_DrawNewFrame", "BM_DrawNewFrameTo1080p"})
        std::printf("  %-24s %s\n", name, reporter.ratio(name, "BM_Memcpy720p").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    return velmira::bench::runWithRatios(
        argc, argv, [](velmira::bench::CRatioReporter& reporter) { printTable(reporter); });
}
