#!/usr/bin/env bash
# Builds the benchmark and runs each case for a few milliseconds, and the start-up spawner for a
# few rounds, so that they keep building and running; the figures of so short a run are not
# judged (bench/compare_compilers.sh measures them).
set -uo pipefail
source "$(dirname "$0")/require.sh"
require_commands cmake ninja c++
cmake --preset bench >/dev/null || exit 1
require_part build/bench "the benchmark"
cmake --build --preset bench -j 4 || exit 1
build/bench/bench/board_bench_writes || exit 1
build/bench/bench/board_bench --benchmark_min_time=0.002 --benchmark_color=false || exit 1
env -u KXIODRV_TRACE build/bench/bench/spawn_ratio 10 build/bench/demo/ddspulse-demo -- \
    build/bench/bench/startup_bare || exit 1
build/bench/bench/simulator_trace_bench --benchmark_color=false || exit 1
build/bench/bench/program_bench --quick || exit 1
build/bench/bench/hostile_program_bench --quick || exit 1
# A load from Python against ddspulse-load, on the default build's tools and shared libraries.
cmake --preset default >/dev/null || exit 1
cmake --build build/default -j 4 --target ddspulse-load ddspulse_program_shared || exit 1
RUNS=1 bench/python_load_ratio.sh build/default 2000
(($? <= 1)) || exit 1
# ddspulse-load's whole process up to the goals' size, once each.
bench/load_process_bench.py --build build/default --sizes 1000,10000,100000 --runs 1
(($? <= 1)) || exit 1
