// Console output of the benchmarks, followed by each library operation's time over its floor.
#ifndef DDSPULSE_BENCH_RATIO_REPORTER_H
#define DDSPULSE_BENCH_RATIO_REPORTER_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// The counters of a benchmark that times an operation and its floor in turns (timed_in_turns.h).
namespace paired_counters {
constexpr const char* kOperationNs = "operation_ns";
constexpr const char* kFloorNs = "floor_ns";
constexpr const char* kRatio = "ratio";
}  // namespace paired_counters

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // The times of two benchmarks, the library's operation over its floor.
    struct Ratio {
        std::string label;
        std::string library;  // benchmark names
        std::string floor;
        double goal;  // 0: none
    };

    // One benchmark that timed an operation and its floor in turns, with paired_counters.
    struct Paired {
        std::string label;
        std::string benchmark;
        double goal;  // 0: none
    };

    // A benchmark's time, or one of its counters in ns, as a share of a fixed time, such as the
    // bus time of the same writes.
    struct Share {
        std::string label;
        std::string benchmark;
        std::string counter;  // empty: the benchmark's time
        double reference_ns;
    };

    // Which repetition stands for a benchmark: the fastest, the one least disturbed by the rest
    // of the machine; or the median, neither an unusually quiet nor an unusually busy one
    // deciding the figure.
    enum class Statistic { fastest, median };

    RatioReporter(std::vector<Ratio> ratios, std::vector<Paired> paired, std::vector<Share> shares,
                  Statistic statistic = Statistic::fastest)
        : ConsoleReporter(OO_Tabular),
          ratios_(std::move(ratios)),
          paired_(std::move(paired)),
          shares_(std::move(shares)),
          statistic_(statistic) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

  private:
    // The chosen statistic of a figure's repetitions; 0 when it has none.
    double statistic_of(const std::string& figure) const;
    static std::string counter_figure(const std::string& benchmark, const std::string& counter);

    std::vector<Ratio> ratios_;
    std::vector<Paired> paired_;
    std::vector<Share> shares_;
    Statistic statistic_;
    // Each repetition's time in ns under the benchmark's name, and each of its counters under
    // counter_figure().
    std::map<std::string, std::vector<double>> figures_;
};

#endif
