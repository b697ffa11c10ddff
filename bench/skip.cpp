// Skip throughput: a generated scenario of 10,000 pages of two lines of text, each line ending
// in a click wait and each page in a page end, run by the engine with command skip on: the
// text is laid out on the real message layer in an installed face. Baseline: a plain walk over
// the same parsed blocks (what the executor must at least do: copy each block it runs).
// Figures: pages per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/charset.h"
#include "engine/velmira.h"
#include "platform/headless/virtual_clock.h"
#include "script/scenario_loader.h"
#include "value/dynamic_variables.h"

namespace {

using namespace velmira;

constexpr int kPages = 10000;

std::string scenarioText() {
    std::string text;
    for (int i = 0; i < kPages; ++i) {
        text += "[print data=\"Page ";
        text += std::to_string(i);
        text +=
            ", the first line of the benchmark story.\"]@[rt]"
            "[print data=\"And its second line, of ordinary length as well.\"]@[rp]\n";
    }
    return text;
}

// A game folder holding the generated boot file, entered for the life of the program.
class BenchGame {
public:
    BenchGame() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "velmira-bench-XXXXXX");
        dir_ = ::mkdtemp(tmpl.data());
        std::ofstream(dir_ + "/main.iet", std::ios::binary) << scenarioText();
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd)) cwd_ = cwd;
        if (::chdir(dir_.c_str()) != 0) std::abort();
        setProcessCharset(kCharsetUtf8);
        auto& vars = CDynamicVariables::instance();
        vars.set("ini.Boot", std::string("main.iet"));
        vars.set("ini.Charset", std::string("UTF-8"));
        vars.set("GameDataPath", dir_);
        vars.set("SaveDataPath", dir_);
        vars.set("ini.NoSave", true);
    }
    ~BenchGame() {
        if (!cwd_.empty() && ::chdir(cwd_.c_str()) != 0) return;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::string dir_, cwd_;
};

BenchGame& game() {
    static BenchGame g;
    return g;
}

void BM_BlockWalkBaseline(benchmark::State& state) {
    game();
    const auto parsed = parseScenario(scenarioText(), kCharsetUtf8, nullptr);
    for (auto _ : state) {
        for (const CScriptBlock& block : parsed.scenario.blocks) {
            CScriptBlock copy = block;
            benchmark::DoNotOptimize(copy);
        }
    }
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(kPages) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlockWalkBaseline)->Unit(benchmark::kMillisecond);

void BM_CommandSkip(benchmark::State& state) {
    game();
    CVirtualClock clock;
    setClock(&clock);
    for (auto _ : state) {
        CVelmira engine(CVelmira::Services{});
        if (engine.start(false)) {
            state.SkipWithError("the benchmark scenario did not load");
            break;
        }
        engine.setCommandSkip(true, true);
        std::uint32_t now = 1;
        while (engine.state() != 14) {
            engine.update(now);
            now += 16;
        }
        // The text went through a message layer, not around it.
        if (!engine.messageLayers().current()) {
            state.SkipWithError("no message layer was made");
            break;
        }
    }
    setClock(nullptr);
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(kPages) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CommandSkip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
