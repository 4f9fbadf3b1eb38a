#!/usr/bin/env bash
# The fuzz targets, built with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer,
# each run from its seed corpus for FUZZ_SECONDS (60 by default). Any finding fails the suite and
# leaves its input under build/fuzz/findings/.
set -uo pipefail
source "$(dirname "$0")/require.sh"
cd "$(dirname "$0")/../.."

seconds=${FUZZ_SECONDS:-60}
targets=(board_calls_fuzzer inspect_fuzzer)

require_commands clang clang++ cmake ninja
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' \
    >"$probe/probe.cpp"
clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null ||
    skip "clang++ cannot link libFuzzer with the sanitizers (apt-get install libclang-rt-14-dev)"

cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j 4 || exit 1

findings=build/fuzz/findings
mkdir -p "$findings"

# Runs one target for its time from its seeds; any finding leaves its input in $findings.
fuzz() {
    local target=$1
    local seeds=tests/fuzz/corpus/${target%_fuzzer}
    local corpus=build/fuzz/corpus/${target%_fuzzer}
    local log=build/fuzz/$target.log
    mkdir -p "$corpus"
    if build/fuzz/tests/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$findings/$target-" "$corpus" "$seeds" >"$log" 2>&1; then
        echo "40-fuzz: $target: no finding in ${seconds} s ($(grep -o 'Done [0-9]* runs' "$log" | tail -1))"
    else
        echo "40-fuzz: $target FOUND A FAULT; the end of its log:"
        tail -40 "$log"
        return 1
    fi
}

# The targets run side by side: each uses one core.
pids=()
for target in "${targets[@]}"; do
    if [[ ! -x build/fuzz/tests/fuzz/$target ]]; then
        echo "40-fuzz: $target was not built (its tool's packages are missing)"
        [[ ${CI:-} == true ]] && exit 1
        continue
    fi
    fuzz "$target" &
    pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
exit $failed
