#!/usr/bin/env bash
# The fuzz targets, built with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer,
# each run from its seed corpus for FUZZ_SECONDS (60 by default). Any finding fails the suite and
# leaves its input under build/fuzz/findings/.
set -uo pipefail
source "$(dirname "$0")/require.sh"

seconds=${FUZZ_SECONDS:-60}
targets=(board_calls_fuzzer inspect_fuzzer program_fuzzer program_diagram_fuzzer)
# A target's own options: program files long and deep enough to reach the readers' nesting limit,
# and the tokens of their two formats.
declare -A target_options=(
    [program_fuzzer]="-max_len=262144 -dict=tests/fuzz/program.dict"
    [program_diagram_fuzzer]="-max_len=262144 -dict=tests/fuzz/program.dict"
)
# A target that starts from another's seeds: a program's diagram from the program files'.
declare -A target_seeds=([program_diagram_fuzzer]=program)

require_commands clang clang++ cmake ninja
require_compiles clang++ -fsanitize=fuzzer,address,undefined \
    'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' \
    "clang++ cannot link libFuzzer with the sanitizers (apt-get install libclang-rt-14-dev)"

cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j 4 || exit 1

findings=build/fuzz/findings
mkdir -p "$findings"

# Runs one target for its time from its seeds; any finding leaves its input in $findings.
fuzz() {
    local target=$1
    local seeds=tests/fuzz/corpus/${target_seeds[$target]:-${target%_fuzzer}}
    local corpus=build/fuzz/corpus/${target%_fuzzer}
    local log=build/fuzz/$target.log
    local options
    read -ra options <<<"${target_options[$target]:-}"
    mkdir -p "$corpus"
    if build/fuzz/tests/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        "${options[@]}" -artifact_prefix="$findings/$target-" "$corpus" "$seeds" >"$log" 2>&1; then
        echo "40-fuzz: $target: no finding in ${seconds} s ($(grep -o 'Done [0-9]* runs' "$log" | tail -1))"
    else
        echo "40-fuzz: $target FOUND A FAULT; the end of its log:"
        tail -40 "$log"
        return 1
    fi
}

# The targets that were built run side by side, each on one core. A finding fails the suite;
# otherwise a target left unbuilt makes it a skip.
pids=()
missing=()
for target in "${targets[@]}"; do
    if [[ ! -x build/fuzz/tests/fuzz/$target ]]; then
        missing+=("$target")
        continue
    fi
    fuzz "$target" &
    pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
((failed == 0)) || exit 1
((${#missing[@]} == 0)) || skip "not built (their tools' packages are missing): ${missing[*]}"
