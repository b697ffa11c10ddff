// The ratio table shared by the benchmark programs: each run's CPU time is kept (the single
// run's, or with repetitions the median and the minimum) so that a program can print its
// figures as ratios against baselines run in the same process. CPU time rather than wall time:
// on a shared machine the wall time also counts the time other processes held the core.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmira::bench {

// Repeated runs also report their fastest repetition, the one least disturbed by other work.
inline void withMinimum(benchmark::internal::Benchmark* b) {
    b->ComputeStatistics(
        "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const double time = run.GetAdjustedCPUTime();
            if (run.run_type == Run::RT_Iteration) {
                CTimes& t = times_[run.benchmark_name()];
                if (t.median == 0.0) t.median = t.minimum = time;
            } else if (run.aggregate_name == "median") {
                times_[run.run_name.str()].median = time;
            } else if (run.aggregate_name == "min") {
                times_[run.run_name.str()].minimum = time;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // "median (minimum)" of `name` over `baseline`, or "-" when either did not run.
    std::string ratio(const std::string& name, const std::string& baseline) const {
        const auto a = times_.find(name), b = times_.find(baseline);
        if (a == times_.end() || b == times_.end() || b->second.median <= 0.0 ||
            b->second.minimum <= 0.0)
            return "-";
        char text[48];
        std::snprintf(text, sizeof text, "%.2f (%.2f)", a->second.median / b->second.median,
                      a->second.minimum / b->second.minimum);
        return text;
    }

    // The names of every run seen, in name order.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& [name, times] : times_)
            out.push_back(name);
        return out;
    }

private:
    struct CTimes {
        double median = 0.0;
        double minimum = 0.0;
    };
    std::map<std::string, CTimes> times_;
};

// Prints "name vs baseline  median (minimum)" for each pair, under the usual heading.
inline void printRatios(const CRatioReporter& reporter,
                        std::initializer_list<std::pair<const char*, const char*>> pairs) {
    int width = 0;
    for (const auto& [name, baseline] : pairs)
        width = std::max(width, static_cast<int>(std::string(name).size()));
    std::printf("\nCPU time ratios, median (minimum) of the repetitions\n");
    for (const auto& [name, baseline] : pairs)
        std::printf("%-*s vs %-*s %s\n", width, name, width, baseline,
                    reporter.ratio(name, baseline).c_str());
}

// The whole main() of a benchmark program: runs the benchmarks the command line selects with a
// ratio reporter, then `report(reporter)` prints the program's ratios.
template <typename Report>
int runWithRatios(int argc, char** argv, Report report) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace velmira::bench
