#!/usr/bin/env bash
# ddspulse-inspect on a long trace (10^6 instructions by default, about 250 MB) against the floor
# of reading the same file with `awk '{n++}'`: the listing's and the JSON report's time as
# ratios to the floor, each the best of a few runs taken in turns in this one run, and the peak
# memory of each as a share of the trace's size, from /usr/bin/time -v. The goals are judged on
# CPU time (user and system), which the load of a shared machine moves less than the wall
# clock; the wall clock's ratios are printed beside them. Also the size of the default diagram.
#
#   bench/inspect_stream_ratio.sh [PATH-TO-ddspulse-inspect] [INSTRUCTIONS]
#
# The trace is made by bench/make_long_trace.py in a temporary folder and removed afterwards;
# the reports go to /dev/null. Exit status 1 when a figure is above its goal: listing 2x,
# JSON 3x, memory 10 % of the trace; 2 when a command fails.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2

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

# One run of a command: its wall-clock seconds, CPU seconds (user and system) and peak RSS in
# kB, appended to $work/$1.runs.
run_once() {
    local name=$1
    shift
    if ! /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt"; then
        echo "inspect_stream_ratio: $name failed, so its figures would mean nothing:"
        head -5 "$work/stderr.txt"
        exit 2
    fi
    awk -F': ' '
        /Elapsed \(wall clock\)/ { k = split($2, t, ":"); w = 0; for (i = 1; i <= k; ++i) w = w * 60 + t[i] }
        /User time/ { cpu += $2 } /System time/ { cpu += $2 }
        /Maximum resident set size/ { kb = $2 }
        END { print w, cpu, kb }' "$work/time.txt" >>"$work/$name.runs"
}

# The best wall-clock and CPU seconds of a command's runs, and its highest peak RSS.
best() {
    awk 'NR == 1 || $1 < w { w = $1 } NR == 1 || $2 < c { c = $2 } $3 > kb { kb = $3 }
         END { print w, c, kb }' "$work/$1.runs"
}

# The three commands take turns, so that a change in the machine's load falls on all of them.
for ((n = 0; n < runs; ++n)); do
    run_once floor awk '{n++}' "$trace"
    run_once listing "$inspect" --clock-mhz 100 "$trace"
    run_once json "$inspect" --clock-mhz 100 --format json "$trace"
done
read -r floor floor_cpu _ < <(best floor)
read -r listing listing_cpu listing_kb < <(best listing)
read -r json json_cpu json_kb < <(best json)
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
echo "  wall clock: floor awk '{n++}' $floor s, listing $listing s, json $json s"
echo "  CPU time:   floor $floor_cpu s, listing $listing_cpu s, json $json_cpu s"
report "listing CPU time / floor" "$(ratio "$listing_cpu" "$floor_cpu")" 2 x
report "json CPU time / floor" "$(ratio "$json_cpu" "$floor_cpu")" 3 x
echo "  (wall clock: listing $(ratio "$listing" "$floor") x, json $(ratio "$json" "$floor") x)"
report "listing peak memory / trace size" "$(share "$listing_kb" "$trace_kb")" 10 %
report "json peak memory / trace size" "$(share "$json_kb" "$trace_kb")" 10 %
echo "  default diagram: $svg_kb kB"
exit $failed
