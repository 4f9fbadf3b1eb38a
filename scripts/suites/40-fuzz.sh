#!/usr/bin/env bash
# The fuzz targets, built with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer,
# each run from its seed corpus for FUZZ_SECONDS (60 by default). Any finding fails the suite and
# leaves its input under build/fuzz/findings/.
set -uo pipefail
source "$(dirname "$0")/require.sh"
cd "$(dirname "$0")/../.."

seconds=${FUZZ_SECONDS:-60}
targets=(board_calls_fuzzer)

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
failed=0
for target in "${targets[@]}"; do
    seeds=tests/fuzz/corpus/${target%_fuzzer}
    corpus=build/fuzz/corpus/${target%_fuzzer}
    mkdir -p "$corpus"
    log=build/fuzz/$target.log
    if build/fuzz/tests/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$findings/$target-" "$corpus" "$seeds" >"$log" 2>&1; then
        echo "40-fuzz: $target: no finding in ${seconds} s ($(grep -o 'Done [0-9]* runs' "$log" | tail -1))"
    else
        echo "40-fuzz: $target FOUND A FAULT; the end of its log:"
        tail -40 "$log"
        failed=1
    fi
done
exit $failed
