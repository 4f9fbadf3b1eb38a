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

    RatioReporter(std::vector<Ratio> ratios, std::vector<Share> shares)
        : ConsoleReporter(OO_Tabular), ratios_(std::move(ratios)), shares_(std::move(shares)) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

  private:
    // The median of a benchmark's repetitions: with the repetitions interleaved, the library
    // and its floor meet the same load from the rest of the machine, and neither an unusually
    // quiet nor an unusually busy repetition decides the ratio.
    double median_ns(const std::string& name) const;

    std::vector<Ratio> ratios_;
    std::vector<Share> shares_;
    std::map<std::string, std::vector<double>> times_ns_;
};

#endif
