// Expression evaluation cost. BM_FindVariable looks one name up in the store and reads it,
// the least any expression does: read the other figures as multiples of it. The others are
// typical condition and attribute expressions, and a long concatenation chain that shows
// joining stays linear in the length of the result.
#include <benchmark/benchmark.h>

#include <string>

#include "value/velmira_variables.h"

namespace {

void fill(velmira::CVelmiraVariables& vars) {
    vars.quoteBytes().insert('\'');
    for (int i = 0; i < 200; ++i)
        vars.setInt("f." + std::to_string(i), i);
    vars.setInt("i", 3);
    vars.setString("list.3", "bg03");
    vars.setString("name", "room");
}

void BM_FindVariable(benchmark::State& state) {
    velmira::CVelmiraVariables vars;
    fill(vars);
    for (auto _ : state)
        benchmark::DoNotOptimize(vars.getString("f.42"));
}
BENCHMARK(BM_FindVariable);

void evaluate(benchmark::State& state, const std::string& expression) {
    velmira::CVelmiraVariables vars;
    fill(vars);
    for (auto _ : state)
        benchmark::DoNotOptimize(vars.evaluateToString(expression));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * expression.size()));
}

void BM_Condition(benchmark::State& state) {
    evaluate(state, "f.42==42 && (i+1)*2>=8 || f.7!=7");
}
BENCHMARK(BM_Condition);

void BM_AttributeText(benchmark::State& state) {
    evaluate(state, "'image/'+name+'_'+list.(i)+'.png'");
}
BENCHMARK(BM_AttributeText);

void BM_LongConcatenation(benchmark::State& state) {
    std::string chain = "'a'";
    for (int i = 0; i < state.range(0); ++i)
        chain += "+'bcdefgh'";
    evaluate(state, chain);
}
BENCHMARK(BM_LongConcatenation)->Arg(100)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
