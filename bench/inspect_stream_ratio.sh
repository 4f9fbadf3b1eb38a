#!/usr/bin/env bash
# ddspulse-inspect on a long trace (10^6 instructions by default, about 250 MB) against the floor
# of reading the same file with `awk '{n++}'`: the listing's and the JSON report's time as
# ratios to the floor, each the best of a few runs taken in turns in this one run, and the peak
# memory of each, and of the program file (--format program) and the waveform (--format vcd),
# as a share of the trace's size, from /usr/bin/time -v. The goals are judged on CPU time
# (user and system), which the load of a shared machine moves less than the wall clock; the
# wall clock's ratios are printed beside them. Also the size of the default diagram.
#
#   bench/inspect_stream_ratio.sh [PATH-TO-ddspulse-inspect] [INSTRUCTIONS]
#
# The trace is made by bench/make_long_trace.py in a temporary folder and removed afterwards;
# the reports go to /dev/null. Exit status 1 when a figure is above its goal: listing 2x,
# JSON 3x, waveform 2x, memory 10 % of the trace for each of the four; 2 when a command fails.
#
# Then hostile traces of HOSTILE_LINES lines (10^5 by default), each a flood of one kind of
# line the board's writes never hold, against a clean load of the same number of lines: the
# JSON report's CPU time (REPEAT runs in a row, the best of a few such turns) and peak memory
# as ratios to the clean trace's, goal 3x each.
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

# The trace scripts take the trace's format from the board library beside the tool.
export DDSPULSE_LIBRARY=${DDSPULSE_LIBRARY:-$(dirname "$inspect")/../../board/libddspulse.so.1}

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

# The commands take turns, so that a change in the machine's load falls on all of them.
for ((n = 0; n < runs; ++n)); do
    run_once floor awk '{n++}' "$trace"
    run_once listing "$inspect" --clock-mhz 100 "$trace"
    run_once json "$inspect" --clock-mhz 100 --format json "$trace"
    run_once program "$inspect" --clock-mhz 100 --format program "$trace"
    run_once vcd "$inspect" --clock-mhz 100 --format vcd "$trace"
done
read -r floor floor_cpu _ < <(best floor)
read -r listing listing_cpu listing_kb < <(best listing)
read -r json json_cpu json_kb < <(best json)
read -r program program_cpu program_kb < <(best program)
read -r vcd vcd_cpu vcd_kb < <(best vcd)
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
echo "  wall clock: floor awk '{n++}' $floor s, listing $listing s, json $json s, program $program s"
echo "  CPU time:   floor $floor_cpu s, listing $listing_cpu s, json $json_cpu s, program $program_cpu s"
report "listing CPU time / floor" "$(ratio "$listing_cpu" "$floor_cpu")" 2 x
report "json CPU time / floor" "$(ratio "$json_cpu" "$floor_cpu")" 3 x
report "waveform CPU time / floor" "$(ratio "$vcd_cpu" "$floor_cpu")" 2 x
echo "  (wall clock: listing $(ratio "$listing" "$floor") x, json $(ratio "$json" "$floor") x)"
echo "  (program file CPU time / floor: $(ratio "$program_cpu" "$floor_cpu") x; its goal is its memory)"
report "listing peak memory / trace size" "$(share "$listing_kb" "$trace_kb")" 10 %
report "json peak memory / trace size" "$(share "$json_kb" "$trace_kb")" 10 %
report "program peak memory / trace size" "$(share "$program_kb" "$trace_kb")" 10 %
report "waveform peak memory / trace size" "$(share "$vcd_kb" "$trace_kb")" 10 %
echo "  default diagram: $svg_kb kB"

hostile_lines=${HOSTILE_LINES:-100000}
repeat=${REPEAT:-10}
python3 bench/make_long_trace.py $(((hostile_lines - 41) / 10)) >"$work/clean.txt" || exit 2
lines=$(wc -l <"$work/clean.txt")
# Each hostile trace: the driver opened, then one kind of line over and over, then the driver
# closed, to the clean trace's number of lines.
hostile_kinds=(failed_results failed_mid_word refused_status_reads other_status_ports
    bad_openings cut_short_openings outside_ports halt_and_failed_write halt_and_outside_port)
python3 - "$work" "$lines" "${hostile_kinds[@]}" <<'EOF' || exit 2
import sys

sys.path.insert(0, "bench")
from trace_format import (DATA, INSTRUCTIONS, LOAD_ADDRESS, PORT_BASE, RESET, STATUS, TARGET,
                          WORD_BYTES, WORD_BYTES_OF, closed, opened, read)
from trace_format import write as write_port

work, lines, kinds = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
write = lambda offset, value, result=0: write_port(PORT_BASE + offset, value, result)
opening = lambda target, size: (write(RESET, 0) + write(WORD_BYTES, size) + write(TARGET, target) +
                                write(LOAD_ADDRESS, 0))
status = PORT_BASE + STATUS
floods = {
    "failed_results": lambda n: write(DATA, 0x10, -1 - n),
    "failed_mid_word": lambda n: ((opening(INSTRUCTIONS, WORD_BYTES_OF[INSTRUCTIONS]) +
                                   write(DATA, 1)) if n == 0 else write(DATA, 0x10, -n)),
    "refused_status_reads": lambda n: read(status, -1 - n),
    "other_status_ports": lambda n: read((status + 1 + n) % 0x10000),
    "bad_openings": lambda n: opening(5 + n % 200, 4),
    "cut_short_openings": lambda n: write(RESET, 0) + write(WORD_BYTES, 4, -1 - n),
    "outside_ports": lambda n: write(0x1000 + n % 0xe000, 0),
    "halt_and_failed_write": lambda n: write(RESET, 0) + write(DATA, 0x10, -1 - n),
    "halt_and_outside_port": lambda n: write(RESET, 0) + write(0x1000 + n % 0xe000, 0),
}
for kind in kinds:
    text, held, n = [opened()], 2, 0
    while True:
        piece = floods[kind](n)
        if held + piece.count("\n") > lines:
            break
        text.append(piece)
        held += piece.count("\n")
        n += 1
    text.append(read(status) * (lines - held) + closed())
    with open("%s/%s.txt" % (work, kind), "w") as out:
        out.write("".join(text))
EOF

# The CPU seconds (user and system) of $repeat JSON reports of a trace, one after another.
cpu_of() {
    (
        for ((k = 0; k < repeat; ++k)); do
            "$inspect" --clock-mhz 100 --format json "$1" >/dev/null 2>&1
            (($? <= 1)) || exit 2
        done
        times
    ) | awk 'NR == 2 { for (i = 1; i <= 2; ++i) { split($i, t, "m"); s += t[1] * 60 + t[2] } print s }'
}
# The peak RSS in kB of one JSON report of a trace.
kb_of() {
    /usr/bin/time -f %M -o "$work/kb.txt" "$inspect" --clock-mhz 100 --format json "$1" \
        >/dev/null 2>&1
    (($? <= 1)) || return 2
    tail -1 "$work/kb.txt"
}
declare -A best_cpu peak_kb
for ((n = 0; n < runs; ++n)); do
    for kind in clean "${hostile_kinds[@]}"; do
        if ! cpu=$(cpu_of "$work/$kind.txt") || [[ -z $cpu ]]; then
            echo "inspect_stream_ratio: the report of the $kind trace failed"
            exit 2
        fi
        kb=$(kb_of "$work/$kind.txt") || {
            echo "inspect_stream_ratio: the report of the $kind trace failed"
            exit 2
        }
        if [[ -z ${best_cpu[$kind]:-} ]] || awk -v a="$cpu" -v b="${best_cpu[$kind]}" \
            'BEGIN { exit !(a < b) }'; then best_cpu[$kind]=$cpu; fi
        ((kb > ${peak_kb[$kind]:-0})) && peak_kb[$kind]=$kb
    done
done
# A CPU time of 0 would make every ratio meaningless: a clean trace too short for the clock.
awk -v c="${best_cpu[clean]}" 'BEGIN { exit !(c > 0) }' || {
    echo "inspect_stream_ratio: the clean trace took no measurable time; raise REPEAT"
    exit 2
}
echo "ddspulse-inspect --format json on $lines-line traces, CPU time of $repeat runs, best of $runs:"
echo "  clean load: ${best_cpu[clean]} s, ${peak_kb[clean]} kB"
for kind in "${hostile_kinds[@]}"; do
    report "$kind CPU time / clean" "$(ratio "${best_cpu[$kind]}" "${best_cpu[clean]}")" 3 x
    report "$kind peak memory / clean" "$(ratio "${peak_kb[$kind]}" "${peak_kb[clean]}")" 3 x
done
exit $failed
