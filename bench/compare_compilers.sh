#!/usr/bin/env bash
# Builds the benchmark with g++ and clang++ (those installed) at -O2 and -O3, runs each build, and
# prints every ratio with its goal: each library operation over its floor of straight-line driver
# calls, and the demonstration's whole process over a bare C program on one trivial shared
# library. Exits 1 when a ratio is over its goal, 2 when a build or run fails.
#
#   bench/compare_compilers.sh           REPETITIONS=15 MIN_TIME=0.05 ROUNDS=300 by default
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2

repetitions=${REPETITIONS:-15}
min_time=${MIN_TIME:-0.05}
rounds=${ROUNDS:-300}
start_goal=1.15
root=build/bench-compare
mkdir -p "$root"

# build NAME CXX CC FLAGS
build() {
    cmake -S . -B "$root/$1" -G Ninja -DCMAKE_BUILD_TYPE= \
        -DCMAKE_CXX_COMPILER="$2" -DCMAKE_C_COMPILER="$3" \
        -DCMAKE_CXX_FLAGS="$4" -DCMAKE_C_FLAGS="$4" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
        -DDDSPULSE_BUILD_BENCH=ON -DDDSPULSE_BUILD_TESTS=OFF -DDDSPULSE_BUILD_TOOLS=OFF &&
        ! grep -q '^the benchmark:' "$root/$1/left-out.txt" &&
        cmake --build "$root/$1" -j 4 --target board_bench board_bench_writes demo startup_bare spawn_ratio
}

summary=()
over=0
failed=0
for compiler in g++ clang++; do
    command -v "$compiler" >/dev/null || { echo "$compiler is not installed: left out"; continue; }
    cc=${compiler/clang++/clang}
    cc=${cc/g++/gcc}
    for level in -O2 -O3; do
        name=$cc$level
        log=$root/$name.log
        echo "== $compiler $level"
        if ! build "$name" "$compiler" "$cc" "$level" >"$log" 2>&1; then
            echo "the build failed (is libbenchmark-dev installed?); the end of $log:"
            tail -20 "$log"
            failed=1
            continue
        fi
        dir=$root/$name
        if ! "$dir/bench/board_bench_writes"; then
            failed=1
            continue
        fi
        if ! "$dir/bench/board_bench" --benchmark_enable_random_interleaving=true \
            --benchmark_repetitions="$repetitions" \
            --benchmark_min_time="$min_time" --benchmark_color=false >"$dir/bench.txt" 2>&1; then
            echo "board_bench failed:"
            tail -20 "$dir/bench.txt"
            failed=1
            continue
        fi
        # The reporter's table: operation, library ns, floor ns, ratio, goal, within.
        table=$(sed -n '/^operation  /,$p' "$dir/bench.txt")
        echo "$table"
        while read -r row; do
            summary+=("$(printf '%-10s %s' "$name" "$row")")
        done < <(grep -E ' (yes|NO)$' <<<"$table")
        if ! start=$(env -u KXIODRV_TRACE "$dir/bench/spawn_ratio" "$rounds" "$dir/demo/ddspulse-demo" -- \
            "$dir/bench/startup_bare"); then
            failed=1
            continue
        fi
        echo "$start"
        ratio=$(grep -o 'ratio [0-9.]*' <<<"$start" | cut -d' ' -f2)
        within=$(awk -v r="$ratio" -v g="$start_goal" 'BEGIN { print (r <= g) ? "yes" : "NO" }')
        summary+=("$(printf '%-10s %-24s %12s %12s %8s %8s %7s' "$name" "demo process start" \
            - - "$ratio" "<= $start_goal" "$within")")
    done
done

echo
echo "== every ratio"
printf '%-10s %-24s %12s %12s %8s %8s %7s\n' build operation "library ns" "floor ns" ratio goal \
    within
for row in "${summary[@]}"; do
    echo "$row"
    [[ $row == *" NO" ]] && over=1
done
((failed)) && exit 2
((over)) && exit 1
exit 0
