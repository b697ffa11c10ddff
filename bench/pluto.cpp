// The cost of pluto on a table of 10,000 entries (5,000 strings under keys 1 .. 5,000 and
// 5,000 numbers under string keys).
//
// How to read the figures:
//   Copy        a Lua loop that copies the table into a new one with pairs(): the baseline,
//               the least that making such a table from Lua costs;
//   Persist     pluto.persist of the table to a string;
//   Unpersist   pluto.unpersist of that string back to a table.
// Persist and Unpersist over Copy say what writing and reading the bytes add to making the
// table. Steady figures on a shared machine: bench_pluto --benchmark_repetitions=7
// --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "lua/pluto.h"
#include "ratio_reporter.h"

namespace {

constexpr const char* kSetUp = R"(
    data = {}
    for i = 1, 5000 do data[i] = 'entry ' .. i end
    for i = 1, 5000 do data['key' .. i] = i * 0.5 end
    blob = pluto.persist({}, data)
    function copy()
        local c = {}
        for k, v in pairs(data) do c[k] = v end
        return c
    end
    function persist() return pluto.persist({}, data) end
    function unpersist() return pluto.unpersist({}, blob) end
)";

lua_State* makeState() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    velmira::openPluto(L);
    if (luaL_dostring(L, kSetUp) != 0) {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        std::abort();
    }
    return L;
}

// Calls the global function `name` once per iteration; the result is dropped.
void runGlobal(benchmark::State& state, const char* name) {
    lua_State* L = makeState();
    for (auto _ : state) {
        lua_getglobal(L, name);
        if (lua_pcall(L, 0, 1, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        lua_pop(L, 1);
    }
    lua_close(L);
}

void BM_Copy(benchmark::State& state) {
    runGlobal(state, "copy");
}
void BM_Persist(benchmark::State& state) {
    runGlobal(state, "persist");
}
void BM_Unpersist(benchmark::State& state) {
    runGlobal(state, "unpersist");
}

using velmira::bench::withMinimum;

}  // namespace

BENCHMARK(BM_Copy)->Unit(benchmark::kMicrosecond)->Apply(withMinimum);
BENCHMARK(BM_Persist)->Unit(benchmark::kMicrosecond)->Apply(withMinimum);
BENCHMARK(BM_Unpersist)->Unit(benchmark::kMicrosecond)->Apply(withMinimum);

int main(int argc, char** argv) {
    return velmira::bench::runWithRatios(argc, argv, [](velmira::bench::CRatioReporter& reporter) {
        velmira::bench::printRatios(reporter,
                                    {{"BM_Persist", "BM_Copy"}, {"BM_Unpersist", "BM_Copy"}});
    });
}
