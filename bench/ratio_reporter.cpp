/*
 * Gathers the figures of each repetition while the benchmarks run, then prints a table of library
 * times against their floors. ReportRuns files a run's time under its function name and its
 * counters under that name joined to the counter's. Finalize reduces each list to its median or
 * fastest value and compares the ratios with their goals. The two share figures_, so the table
 * covers only what was reported before Finalize.
 */
#include "ratio_reporter.h"

#include <algorithm>
#include <cstdio>

#include "median.h"

namespace {

// "<= 1.20", or "-" when a figure has no goal.
std::string goal_text(double goal) {
    char text[16] = "-";
    if (goal > 0) std::snprintf(text, sizeof text, "<= %.2f", goal);
    return text;
}

void print_row(const std::string& label, double library, double floor, double ratio, double goal) {
    // A goal of 0 or less means the row is not judged; a ratio equal to its goal is within it.
    const char* within = goal > 0 ? (ratio <= goal ? "yes" : "NO") : "-";
    std::printf("%-24s %12.2f %12.2f %8.2f %8s %7s\n", label.c_str(), library, floor, ratio,
                goal_text(goal).c_str(), within);
}

// A figure that no run gave counts as over its goal, so that a lost benchmark is not missed.
void print_missing_row(const std::string& label, double goal) {
    std::printf("%-24s %12s %12s %8s %8s %7s\n", label.c_str(), "missing", "missing", "-",
                goal_text(goal).c_str(), "NO");
}

}  // namespace

std::string RatioReporter::counter_figure(const std::string& benchmark,
                                          const std::string& counter) {
    return benchmark + "." + counter;
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    // With repetitions, the console shows only their statistics; the ratios use every one.
    std::vector<Run> shown;
    for (const Run& run : runs) {
        // A benchmark run once has no aggregates, so its single run is shown instead.
        if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1) shown.push_back(run);
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    for (const Run& run : runs) {
        // Aggregates are left out because a mean or deviation filed among the repetitions would
        // distort the statistic.
        if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
        const std::string& name = run.run_name.function_name;
        // The adjusted time is per iteration in the benchmark's own unit: 2.5 us becomes 2.5 * 1e9
        // / 1e6 = 2500 ns.
        double ns = run.GetAdjustedRealTime() *
                    benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                    benchmark::GetTimeUnitMultiplier(run.time_unit);
        figures_[name].push_back(ns);
        for (const auto& [counter, value] : run.counters) {
            figures_[counter_figure(name, counter)].push_back(value.value);
        }
    }
}

double RatioReporter::statistic_of(const std::string& figure) const {
    auto found = figures_.find(figure);
    // Returns 0 for a figure with no values, which callers test for before dividing or printing.
    if (found == figures_.end() || found->second.empty()) return 0;
    if (statistic_ == Statistic::fastest) {
        return *std::min_element(found->second.begin(), found->second.end());
    }
    return bench::median_of(found->second);
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::printf("\n%-24s %12s %12s %8s %8s %7s\n", "operation", "library ns", "floor ns", "ratio",
                "goal", "within");
    for (const Ratio& r : ratios_) {
        double library = statistic_of(r.library);
        double floor = statistic_of(r.floor);
        if (library <= 0 || floor <= 0) {
            print_missing_row(r.label, r.goal);
            continue;
        }
        print_row(r.label, library, floor, library / floor, r.goal);
    }
    using namespace paired_counters;
    for (const Paired& p : paired_) {
        // Taken from the stored ratios: with medians, operations of 10, 20 and 30 ns over floors
        // of 5, 20 and 25 give 1.20, though both median times are 20.
        double ratio = statistic_of(counter_figure(p.benchmark, kRatio));
        if (ratio <= 0) {
            print_missing_row(p.label, p.goal);
            continue;
        }
        print_row(p.label, statistic_of(counter_figure(p.benchmark, kOperationNs)),
                  statistic_of(counter_figure(p.benchmark, kFloorNs)), ratio, p.goal);
    }
    for (const Share& s : shares_) {
        // An empty counter name selects the benchmark's own time.
        double measured =
            statistic_of(s.counter.empty() ? s.benchmark : counter_figure(s.benchmark, s.counter));
        if (measured <= 0) continue;
        std::printf("%-24s %12.2f ns of %.0f ns: %.3f %%\n", s.label.c_str(), measured,
                    s.reference_ns, 100.0 * measured / s.reference_ns);
    }
    if (!paired_.empty()) {
        std::printf(
            "(an operation timed in turns with its floor: its ratio is the median of the "
            "pairs' ratios, not of the two times beside it)\n");
    }
    std::printf("(%s of %zu repetitions each)\n",
                statistic_ == Statistic::median ? "medians" : "the fastest",
                figures_.empty() ? std::size_t{0} : figures_.begin()->second.size());
    std::fflush(stdout);
}
