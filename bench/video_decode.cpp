// Theora video layers: decoding and converting a 720p frame, against the 33.3 ms a frame may
// take at 30 frames per second on one core; and the colour conversion alone, AVX2 against the
// scalar loop in the same process.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fs/memory.h"
#include "fs/memory_file.h"
#include "ratio_reporter.h"
#include "support/theora_fixtures.h"
#include "video/theora_stream.h"
#include "video/yuv_convert.h"

namespace {

using namespace velmira;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Eight frames of moving gradients with a sliding box: every block changes each frame, as
// in camera footage, with a key frame every four.
const std::string& movie720p() {
    static const std::string bytes = [] {
        test::TheoraClip clip;
        clip.width = kWidth;
        clip.height = kHeight;
        clip.frames = 8;
        clip.keyframeInterval = 4;
        clip.quality = 48;
        clip.pixel = [](int frame, int x, int y) {
            const int box = frame * 40;
            if (x >= box && x < box + 200 && y >= 260 && y < 460) return test::Yuv{200, 90, 200};
            return test::Yuv{static_cast<std::uint8_t>(16 + (x + y + 8 * frame) % 200),
                             static_cast<std::uint8_t>(64 + (x / 5 + frame) % 128),
                             static_cast<std::uint8_t>(64 + (y / 3 + 2 * frame) % 128)};
        };
        return test::encodeTheora(clip);
    }();
    return bytes;
}

// One frame decoded (looping over the movie) and converted with the best conversion.
void BM_DecodeAndConvert720p(benchmark::State& state) {
    const std::string& bytes = movie720p();
    CTheoraStream stream;
    if (stream.open(std::make_shared<CMemoryFile>(CMemory::copyOf(bytes.data(), bytes.size()),
                                                  "bench.ogv"))) {
        state.SkipWithError("the movie does not open");
        return;
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kWidth) * kHeight * 4);
    const YuvRowFunction row = yuvRowFunction();
    bool skip = false;
    for (auto _ : state) {
        while (stream.next(true, skip) != CTheoraStream::EPacket::kPicture) {
        }
        convertPicture(stream.yuvPicture(), nullptr, out.data(), kWidth * 4, kWidth, kHeight, row);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(yuvSimdLevelName());
}

// The conversion of one 720p 4:2:0 picture.
void convert(benchmark::State& state, YuvRowFunction row) {
    const std::string& bytes = movie720p();
    CTheoraStream stream;
    bool skip = false;
    if (stream.open(std::make_shared<CMemoryFile>(CMemory::copyOf(bytes.data(), bytes.size()),
                                                  "bench.ogv")) ||
        stream.next(false, skip) != CTheoraStream::EPacket::kPicture) {
        state.SkipWithError("the movie does not decode");
        return;
    }
    const CYuvPicture picture = stream.yuvPicture();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (auto _ : state) {
        convertPicture(picture, nullptr, out.data(), kWidth * 4, kWidth, kHeight, row);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_ConvertScalar(benchmark::State& state) {
    convert(state, yuvRowScalar);
}

void BM_ConvertAvx2(benchmark::State& state) {
    if (!yuvAvx2Compiled() || !__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2");
        return;
    }
    convert(state, yuvRowAvx2);
}

}  // namespace

BENCHMARK(BM_DecodeAndConvert720p)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->Apply(velmira::bench::withMinimum);
BENCHMARK(BM_ConvertScalar)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->Apply(velmira::bench::withMinimum);
BENCHMARK(BM_ConvertAvx2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->Apply(velmira::bench::withMinimum);

int main(int argc, char** argv) {
    return velmira::bench::runWithRatios(argc, argv, [](velmira::bench::CRatioReporter& reporter) {
        std::printf("\nCPU time ratios, median (minimum) of the repetitions\n");
        std::printf(
            "%-28s %s\n", "AVX2 conversion vs scalar",
            reporter.ratio("BM_ConvertAvx2/repeats:5", "BM_ConvertScalar/repeats:5").c_str());
        std::printf(
            "A 720p frame at 30 fps may take 33.3 ms of one core: see the decode and "
            "convert time above.\n");
    });
}
