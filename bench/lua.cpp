// The cost of Lua on the tag path. A `var` tag run by the engine with a Lua tag filter for
// its name (an empty function answering 0) against the same tag with no filter; and `calllua`
// of an empty function against a tag that does nothing (`statusbar`). Figures: time per tag,
// and the ratios against those baselines, run in the same process.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/charset.h"
#include "engine/velmira.h"
#include "lua/lua_host.h"
#include "ratio_reporter.h"
#include "value/dynamic_variables.h"

namespace {

using namespace velmira;

constexpr char kScenario[] =
    "[lua]\n"
    "function pass(engine, attributes) return 0 end\n"
    "function empty(engine) end\n"
    "function filterOn(engine) engine:setTagFilter({var = pass}) end\n"
    "function filterOff(engine) engine:setTagFilter(nil) end\n"
    "[/lua]\n"
    "[stop]\n";

// A game folder holding the boot file, entered for the life of the program, and an engine
// started in it.
class BenchGame {
public:
    BenchGame() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "velmira-bench-XXXXXX");
        dir_ = ::mkdtemp(tmpl.data());
        std::ofstream(dir_ + "/main.iet", std::ios::binary) << kScenario;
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
        engine = std::make_unique<CVelmira>(CVelmira::Services{});
        if (engine->start(false)) std::abort();
    }
    ~BenchGame() {
        engine.reset();
        if (!cwd_.empty() && ::chdir(cwd_.c_str()) != 0) return;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::unique_ptr<CVelmira> engine;

private:
    std::string dir_, cwd_;
};

BenchGame& game() {
    static BenchGame g;
    return g;
}

CScriptBlock varTag() {
    CScriptBlock tag("var", 1);
    tag.setAttribute("name", "x");
    tag.setAttribute("data", "1");
    return tag;
}

void runTags(benchmark::State& state, const CScriptBlock& tag) {
    CVelmira& engine = *game().engine;
    for (auto _ : state)
        engine.execTag(tag, false);
    state.counters["tags/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TagWithoutFilter(benchmark::State& state) {
    game().engine->lua().callFunction("filterOff", {});
    runTags(state, varTag());
}

void BM_TagThroughLuaFilter(benchmark::State& state) {
    game().engine->lua().callFunction("filterOn", {});
    runTags(state, varTag());
    game().engine->lua().callFunction("filterOff", {});
}

void BM_NothingTag(benchmark::State& state) {
    runTags(state, CScriptBlock("statusbar", 1));
}

void BM_CallluaEmpty(benchmark::State& state) {
    CScriptBlock tag("calllua", 1);
    tag.setAttribute("function", "empty");
    runTags(state, tag);
}

using velmira::bench::withMinimum;

}  // namespace

BENCHMARK(BM_TagWithoutFilter)->Unit(benchmark::kNanosecond)->Apply(withMinimum);
BENCHMARK(BM_TagThroughLuaFilter)->Unit(benchmark::kNanosecond)->Apply(withMinimum);
BENCHMARK(BM_NothingTag)->Unit(benchmark::kNanosecond)->Apply(withMinimum);
BENCHMARK(BM_CallluaEmpty)->Unit(benchmark::kNanosecond)->Apply(withMinimum);

int main(int argc, char** argv) {
    return velmira::bench::runWithRatios(argc, argv, [](velmira::bench::CRatioReporter& reporter) {
        velmira::bench::printRatios(reporter, {{"BM_TagThroughLuaFilter", "BM_TagWithoutFilter"},
                                               {"BM_CallluaEmpty", "BM_NothingTag"}});
    });
}
