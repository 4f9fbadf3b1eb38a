#!/usr/bin/env bash
# Builds the benchmark and runs each case for a few milliseconds, so that it keeps building and
# running; the figures of so short a run are not judged.
set -uo pipefail
cd "$(dirname "$0")/../.."

if [[ ! -e /usr/include/benchmark/benchmark.h && ! -e /usr/local/include/benchmark/benchmark.h ]]; then
    echo "50-bench: Google Benchmark not found (libbenchmark-dev), skipped"
    exit 77
fi
cmake --preset bench >/dev/null && cmake --build --preset bench -j 4 || exit 1
build/bench/bench/board_bench --benchmark_min_time=0.002 --benchmark_color=false
