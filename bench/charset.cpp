// Charset conversion throughput. BM_Memcpy copies the same buffer and is the baseline: read
// the conversion figures as multiples of it. The short-string pair compares the per-thread
// descriptor cache of the codec with opening an iconv descriptor for every call, the choice
// the codec makes for the many short conversions of paths and names.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstring>
#include <string>

#include "common/charset.h"
#include "platform/text_codec.h"

namespace {

const std::string kSampleUtf8 =
    "春の朝、駅前の小さな喫茶店で彼女は静かに本を読んでいた。\n"
    "窓の外では桜の花びらが風に舞い、通りを行く人々は足を止めて空を見上げている。\n"
    "「今日は少し遅くなるかもしれない」と彼は言った。ｶﾀｶﾅ ABC 123 ①②③\n";

// About 4 MB of CP932 text.
const std::string& cp932Text() {
    static const std::string text = [] {
        std::string utf8;
        while (utf8.size() < 6 * 1024 * 1024)
            utf8 += kSampleUtf8;
        return *velmira::utf8ToCharset(utf8, velmira::kCharsetShiftJis);
    }();
    return text;
}

const std::string kShortPath = *velmira::utf8ToCharset("data/背景/夕焼けの教室.png", 0);

void BM_Memcpy(benchmark::State& state) {
    const std::string& in = cp932Text();
    std::string out(in.size(), '\0');
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Memcpy);

void BM_Cp932ToUtf8(benchmark::State& state) {
    const std::string& in = cp932Text();
    for (auto _ : state) {
        auto out = velmira::charsetToUtf8(in, 0);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Cp932ToUtf8);

void BM_Utf8Validate(benchmark::State& state) {
    static const std::string in = *velmira::charsetToUtf8(cp932Text(), 0);
    for (auto _ : state) {
        auto out = velmira::charsetToUtf8(in, 2);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Utf8Validate);

void BM_ShortPathCachedDescriptor(benchmark::State& state) {
    for (auto _ : state) {
        auto out = velmira::charsetToUtf8(kShortPath, 0);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kShortPath.size()));
}
BENCHMARK(BM_ShortPathCachedDescriptor);

void BM_ShortPathOpenPerCall(benchmark::State& state) {
    for (auto _ : state) {
        iconv_t cd = iconv_open("UTF-8", "CP932");
        std::string out(kShortPath.size() * 2, '\0');
        auto* src = const_cast<char*>(kShortPath.data());
        std::size_t srcLeft = kShortPath.size();
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.resize(out.size() - dstLeft);
        iconv_close(cd);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kShortPath.size()));
}
BENCHMARK(BM_ShortPathOpenPerCall);

}  // namespace

BENCHMARK_MAIN();
