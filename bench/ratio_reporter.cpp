#include "ratio_reporter.h"

#include <algorithm>
#include <cstdio>

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    // With repetitions, the console shows only their statistics; the ratios use every one.
    std::vector<Run> shown;
    for (const Run& run : runs) {
        if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1) shown.push_back(run);
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    for (const Run& run : runs) {
        if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
        double ns = run.GetAdjustedRealTime() *
                    benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                    benchmark::GetTimeUnitMultiplier(run.time_unit);
        times_ns_[run.run_name.function_name].push_back(ns);
    }
}

double RatioReporter::time_ns(const std::string& name) const {
    auto found = times_ns_.find(name);
    if (found == times_ns_.end() || found->second.empty()) return 0;
    std::vector<double> t = found->second;
    std::sort(t.begin(), t.end());
    if (statistic_ == Statistic::fastest) return t.front();
    std::size_t n = t.size();
    return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::printf("\n%-24s %12s %12s %8s %8s %7s\n", "operation", "library ns", "floor ns", "ratio",
                "goal", "within");
    for (const Ratio& r : ratios_) {
        double library = time_ns(r.library);
        double floor = time_ns(r.floor);
        if (library <= 0 || floor <= 0) continue;
        double ratio = library / floor;
        char goal[16] = "-";
        const char* within = "-";
        if (r.goal > 0) {
            std::snprintf(goal, sizeof goal, "<= %.2f", r.goal);
            within = ratio <= r.goal ? "yes" : "NO";
        }
        std::printf("%-24s %12.2f %12.2f %8.2f %8s %7s\n", r.label.c_str(), library, floor, ratio,
                    goal, within);
    }
    for (const Share& s : shares_) {
        double measured = time_ns(s.benchmark);
        if (measured <= 0) continue;
        std::printf("%-24s %12.2f ns of %.0f ns: %.3f %%\n", s.label.c_str(), measured,
                    s.reference_ns, 100.0 * measured / s.reference_ns);
    }
    std::printf("(%s of %zu repetitions each)\n",
                statistic_ == Statistic::median ? "medians" : "the fastest",
                times_ns_.empty() ? std::size_t{0} : times_ns_.begin()->second.size());
    std::fflush(stdout);
}
