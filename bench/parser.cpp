// Scenario parsing throughput over a generated 10 MB scenario (message text, tags with
// attributes, labels, control structures, comments, a Lua block). BM_ScanBaseline walks the
// same buffer once, byte by byte, looking at every byte the way a minimal tokenizer must (line
// feeds and tag brackets): read the parser figures as multiples of it.
//
// BM_Parse includes the first touch of every page the blocks take (glibc hands the memory
// back to the system after each parse, as after a first load): on a virtual machine those
// page faults can cost more than the parsing itself. BM_ParseWarmHeap runs last and keeps
// freed memory in the process, which measures the parser's own work.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <string>

#include "common/charset.h"
#include "platform/text_codec.h"
#include "script/scenario_loader.h"

namespace {

using namespace velmira;

std::string generateScenario(int charset) {
    const std::string page =
        "*scene_start\n"
        "[lyc id=\"bg\" file=\"bg/classroom_evening\" x=0 y=0 layer=0]\n"
        "[trans time=500 rule=\"rule/circle\"]\n"
        "; the conversation starts here\n"
        "【彼女】「今日は少し遅くなるかもしれない」@\n"
        "春の朝、駅前の小さな喫茶店で彼女は静かに本を読んでいた。[l]\n"
        "窓の外では桜の花びらが風に舞い、通りを行く人々は足を止めて空を見上げている。[p]\n"
        "[if exp=\"f.flag==1\"]\n"
        "  [jump storage=\"next\" target=*branch_a]\n"
        "[elseif exp=\"f.count > 3\"]\n"
        "  [call target=*sub]\n"
        "[else]\n"
        "  [eval exp=\"f.count = f.count + 1\"]\n"
        "[/if]\n"
        "[loop]\n"
        "[font size=24]The quick brown fox jumps over the lazy dog. [r]\n"
        "[if exp=\"f.i > 10\"][break][/if]\n"
        "[/loop]\n"
        "/* a block comment\n   over two lines */\n"
        "[lua]local x = 1 for i = 1, 10 do x = x * 2 end[/lua]\n"
        "\n";
    std::string utf8;
    while (utf8.size() < 10 * 1024 * 1024)
        utf8 += page;
    if (charset == kCharsetUtf8) return utf8;
    return *utf8ToCharset(utf8, charset);
}

const std::string& scenario(int charset) {
    static const std::string utf8 = generateScenario(kCharsetUtf8);
    static const std::string sjis = generateScenario(kCharsetShiftJis);
    return charset == kCharsetUtf8 ? utf8 : sjis;
}

void BM_ScanBaseline(benchmark::State& state) {
    const std::string& text = scenario(kCharsetUtf8);
    for (auto _ : state) {
        std::uint32_t lines = 0, tags = 0;
        for (const char c : text) {
            lines += c == '\n';
            tags += c == '[';
        }
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(tags);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ScanBaseline)->Unit(benchmark::kMillisecond);

void BM_Parse(benchmark::State& state) {
    const int charset = static_cast<int>(state.range(0));
    const std::string& text = scenario(charset);
    std::size_t blocks = 0;
    for (auto _ : state) {
        CParsedScenario parsed = parseScenario(text, charset, nullptr);
        blocks = parsed.scenario.blocks.size();
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["blocks"] = static_cast<double>(blocks);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Parse)->Arg(kCharsetUtf8)->Arg(kCharsetShiftJis)->Unit(benchmark::kMillisecond);

void BM_ParseWarmHeap(benchmark::State& state) {
    // Process-wide from here on; registered last so the other figures stay cold.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    BM_Parse(state);
}
BENCHMARK(BM_ParseWarmHeap)
    ->Arg(kCharsetUtf8)
    ->Arg(kCharsetShiftJis)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
