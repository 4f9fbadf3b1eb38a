#!/usr/bin/env bash
# ddspulse-inspect on a long trace (10^6 instructions by default, about 250 MB) against the floor
# of reading the same file with `awk '{n++}'`: the listing's and the JSON report's time as
# ratios to the floor, each the best of a few runs in this one run, and the peak memory of each
# as a share of the trace's size, from /usr/bin/time -v. Also the size of the default diagram.
#
#   bench/inspect_stream_ratio.sh [PATH-TO-ddspulse-inspect] [INSTRUCTIONS]
#
# The trace is made by bench/make_long_trace.py in a temporary folder and removed afterwards;
# the reports go to /dev/null. Exit status 1 when a figure is above its goal: listing 2x,
# JSON 3x, memory 10 % of the trace.
set -uo pipefail
cd "$(dirname "$0")/.."

inspect=${1:-build/default/tools/inspect/ddspulse-inspect}
instructions=${2:-1000000}
runs=${RUNS:-3}

for tool in python3 awk /usr/bin/time; do
    if ! command -v "$tool" >/dev/null; then
        echo "inspect_stream_ratio: $tool is missing (apt-get install python3 mawk time)"
        exit 2
    fi
done
if [[ ! -x $inspect ]]; then
    echo "inspect_stream_ratio: no program at $inspect (build it first)"
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trace=$work/trace.txt
python3 bench/make_long_trace.py "$instructions" >"$trace" || exit 2
trace_kb=$(($(stat -c %s "$trace") / 1024))

# The best wall-clock seconds of $runs runs of a command, and the highest peak RSS in kB.
measure() {
    local best="" peak=0 seconds kb
    for ((n = 0; n < runs; ++n)); do
        /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>&1
        seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {
            k = split($2, t, ":"); s = 0; for (i = 1; i <= k; ++i) s = s * 60 + t[i]; print s }' \
            "$work/time.txt")
        kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
        if [[ -z $best ]] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$seconds
        fi
        ((kb > peak)) && peak=$kb
    done
    echo "$best $peak"
}

read -r floor _ < <(measure awk '{n++}' "$trace")
read -r listing listing_kb < <(measure "$inspect" --clock-mhz 100 "$trace")
read -r json json_kb < <(measure "$inspect" --clock-mhz 100 --format json "$trace")
"$inspect" --clock-mhz 100 --svg "$work/program.svg" "$trace" >/dev/null
svg_kb=$(($(stat -c %s "$work/program.svg") / 1024))

failed=0
# A figure beside its goal: name, value, goal, unit.
report() {
    local verdict=within
    if ! awk -v v="$2" -v g="$3" 'BEGIN { exit !(v <= g) }'; then
        verdict=ABOVE
        failed=1
    fi
    printf '  %-34s %6s %s  (goal %s %s: %s)\n' "$1" "$2" "$4" "$3" "$4" "$verdict"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
share() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", 100 * a / b }'; }

echo "ddspulse-inspect on $instructions instructions ($((trace_kb / 1024)) MB), best of $runs runs:"
echo "  floor awk '{n++}' $floor s, listing $listing s, json $json s"
report "listing time / floor" "$(ratio "$listing" "$floor")" 2 x
report "json time / floor" "$(ratio "$json" "$floor")" 3 x
report "listing peak memory / trace size" "$(share "$listing_kb" "$trace_kb")" 10 %
report "json peak memory / trace size" "$(share "$json_kb" "$trace_kb")" 10 %
echo "  default diagram: $svg_kb kB"
exit $failed
