#!/usr/bin/env bash
# Bit-exact words on every build: the word tables and the demo's golden trace, built with g++ and
# clang++ at -O0, -O2 and -O3 -march=native. Then a build that lets the compiler fuse multiply and
# subtract must fail exactly the near-whole rows that near_whole_words.py says an FMA changes,
# which shows that the table can tell. The MinGW-w64 build under Wine, with the same tables and
# golden trace, is the Windows suite.
set -uo pipefail
source "$(dirname "$0")/require.sh"
require_commands g++ gcc clang++ clang cmake ninja ctest python3

root=build/matrix
# The test programs only; the install and driver tests are left to the default suite.
targets=(board_unit_tests board_initial_state_test demo trace_writer)
log_dir=$root/logs
mkdir -p "$log_dir"

# configure_and_build NAME COMPILER FLAGS [EXTRA CMAKE ARGUMENTS...]
configure_and_build() {
    local name=$1 cxx=$2 flags=$3
    shift 3
    local cc=${cxx/clang++/clang}
    cc=${cc/g++/gcc}
    cmake -S . -B "$root/$name" -G Ninja -DCMAKE_BUILD_TYPE= \
        -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
        -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@" &&
        cmake --build "$root/$name" -j 2 --target "${targets[@]}"
}

# One entry of the matrix: build, then the unit tests' word tables and the end-to-end tests
# with the demo's golden trace.
run_entry() {
    local name=$1
    configure_and_build "$@" &&
        "$root/$name/tests/unit/board_unit_tests" --gtest_brief=1 &&
        "$root/$name/tests/unit/board_initial_state_test" --gtest_brief=1 &&
        ctest --test-dir "$root/$name" -R '^e2e[.]' -j 2 --output-on-failure --no-tests=error
}

entries=(
    "gcc-O0|g++|-O0"
    "gcc-O2|g++|-O2"
    "gcc-O3-native|g++|-O3 -march=native"
    "clang-O0|clang++|-O0"
    "clang-O2|clang++|-O2"
    "clang-O3-native|clang++|-O3 -march=native"
)

# The literal words of the near-whole tables are the ones near_whole_words.py derives.
if ! python3 tests/unit/near_whole_words.py --check tests/unit/near_whole_words_test.cpp; then
    echo "35-matrix: near_whole_words_test.cpp and near_whole_words.py disagree"
    exit 1
fi
echo "35-matrix: the near-whole tables hold the words near_whole_words.py derives"

cmake -S . -B "$root/probe" -G Ninja >"$log_dir/probe.log" 2>&1 || { cat "$log_dir/probe.log"; exit 1; }
require_part "$root/probe" "the tests"

# Two entries at a time, two jobs each.
pids=()
names=()
for entry in "${entries[@]}"; do
    IFS='|' read -r name cxx flags <<<"$entry"
    run_entry "$name" "$cxx" "$flags" >"$log_dir/$name.log" 2>&1 &
    pids+=($!)
    names+=("$name")
    if ((${#pids[@]} % 2 == 0)); then wait "${pids[-2]}" "${pids[-1]}" 2>/dev/null; fi
done

failed=0
for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
        log=$log_dir/${names[$i]}.log
        echo "35-matrix: ${names[$i]}: unit tests $(grep -o 'PASSED  \] [0-9]* tests' "$log" |
            grep -o '[0-9]*' | awk '{ n += $1 } END { print n }') passed; e2e $(grep -o '[0-9]*% tests passed.*' "$log")"
    else
        echo "35-matrix: ${names[$i]} FAILED; its log:"
        cat "$log_dir/${names[$i]}.log"
        failed=1
    fi
done

# The careless build: contraction allowed, so the count becomes one fused multiply-subtract. It
# must build, run to the end, and fail exactly the rows near_whole_words.py says an FMA changes.
contracted_demonstration() {
    local name=contract-fast log=$log_dir/contract-fast-run.log status
    targets=(board_unit_tests)
    if ! configure_and_build "$name" g++ -O2 \
        -DCMAKE_CXX_COMPILER_LAUNCHER="$PWD/scripts/matrix/contract-fast.sh" \
        >"$log_dir/$name.log" 2>&1; then
        echo "35-matrix: the contracted build did not build; its log:"
        cat "$log_dir/$name.log"
        return 1
    fi
    "$root/$name/tests/unit/board_unit_tests" --gtest_filter='NearWholeWordsTest.*' >"$log" 2>&1
    status=$?
    if ((status != 1)) || ! grep -q '^\[==========\] 2 tests from 1 test suite ran' "$log"; then
        echo "35-matrix: the contracted build's near-whole tables did not run to a plain" \
            "failure (exit status $status); its log:"
        cat "$log"
        return 1
    fi
    local predicted failing
    predicted=$(python3 tests/unit/near_whole_words.py --fma-rows | sort)
    failing=$(grep -A1 '^Google Test trace:' "$log" | grep -o ': clock .*' | cut -c3- | sort -u)
    if (($(grep -c ': Failure$' "$log") != $(grep -c '^Google Test trace:' "$log"))) ||
        [[ $failing != "$predicted" ]]; then
        echo "35-matrix: the contracted build must fail exactly the rows a fused multiply-add" \
            "changes."
        echo "  predicted by near_whole_words.py:"
        sed 's/^/    /' <<<"$predicted"
        echo "  failed ($(grep -c ': Failure$' "$log") failures, each must be in a row):"
        sed 's/^/    /' <<<"$failing"
        return 1
    fi
    echo "35-matrix: as it must, the build with -ffp-contract=fast -march=native fails exactly" \
        "the $(wc -l <<<"$failing") rows a fused multiply-add changes:"
    sed 's/^/    /' <<<"$failing"
}

if grep -qw fma /proc/cpuinfo; then
    contracted_demonstration || failed=1
else
    echo "35-matrix: this CPU has no FMA; the contracted build is left out"
fi
exit $failed
