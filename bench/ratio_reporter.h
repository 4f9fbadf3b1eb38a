// Console output of the benchmarks, followed by each library operation's time over its floor.
#ifndef DDSPULSE_BENCH_RATIO_REPORTER_H
#define DDSPULSE_BENCH_RATIO_REPORTER_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    struct Ratio {
        std::string label;
        std::string library;  // benchmark names
        std::string floor;
        double goal;  // 0: none
    };

    // A benchmark's time as a share of a fixed time, such as the bus time of the same writes.
    struct Share {
        std::string label;
        std::string benchmark;
        double reference_ns;
    };

    // Which repetition stands for a benchmark: the fastest, the one least disturbed by the rest
    // of the machine; or the median, which with the repetitions interleaved lets an operation and
    // its floor meet the same moments of a busy machine, neither an unusually quiet nor an
    // unusually busy one deciding the ratio.
    enum class Statistic { fastest, median };

    RatioReporter(std::vector<Ratio> ratios, std::vector<Share> shares,
                  Statistic statistic = Statistic::fastest)
        : ConsoleReporter(OO_Tabular),
          ratios_(std::move(ratios)),
          shares_(std::move(shares)),
          statistic_(statistic) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

  private:
    // The chosen statistic of a benchmark's repetitions; 0 when it has none.
    double time_ns(const std::string& name) const;

    std::vector<Ratio> ratios_;
    std::vector<Share> shares_;
    Statistic statistic_;
    std::map<std::string, std::vector<double>> times_ns_;
};

#endif
