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
        auto [it, added] = fastest_ns_.emplace(run.run_name.function_name, ns);
        if (!added) it->second = std::min(it->second, ns);
    }
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::printf("\n%-24s %12s %12s %8s %8s\n", "operation", "library ns", "floor ns", "ratio",
                "goal");
    for (const Ratio& r : ratios_) {
        auto library = fastest_ns_.find(r.library);
        auto floor = fastest_ns_.find(r.floor);
        if (library == fastest_ns_.end() || floor == fastest_ns_.end()) continue;
        char goal[16] = "-";
        if (r.goal > 0) std::snprintf(goal, sizeof goal, "<= %.1f", r.goal);
        std::printf("%-24s %12.2f %12.2f %8.2f %8s\n", r.label.c_str(), library->second,
                    floor->second, library->second / floor->second, goal);
    }
    for (const Share& s : shares_) {
        auto measured = fastest_ns_.find(s.benchmark);
        if (measured == fastest_ns_.end()) continue;
        std::printf("%-24s %12.2f ns of %.0f ns: %.3f %%\n", s.label.c_str(), measured->second,
                    s.reference_ns, 100.0 * measured->second / s.reference_ns);
    }
}
