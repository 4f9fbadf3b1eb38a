#!/usr/bin/env bash
# Every speed and memory goal in one run, each judged as a ratio against its floor measured in
# the same run:
#   - the library's words and the demo's load, and the demo's whole process, under each
#     compiler and level (bench/compare_compilers.sh);
#   - the traced simulator against a line written straight to a file (simulator_trace_bench);
#   - the program loader's CPU time against the bus time of its writes (program_bench);
#   - hostile program files against clean ones of the same size, in time and heap
#     (hostile_program_bench);
#   - ddspulse-inspect on a long trace against awk, and its memory; on hostile traces against
#     a clean one of as many lines (inspect_stream_ratio.sh);
#   - a program load from Python against ddspulse-load on the same program, in CPU time and
#     peak memory (python_load_ratio.sh);
#   - ddspulse-load's whole process, a load and a --check of 10^3 to 10^6 instructions, against
#     the bus time of its writes, Python's json.load and tomllib.load, and the file's size
#     (load_process_bench.py).
# Each part prints its own figures as it goes; the last table gathers every verdict. Exits 1
# when a figure is over its goal, 2 when a build or run fails.
#
#   bench/check_goals.sh        the machine should be otherwise idle
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2

logs=build/check-goals
mkdir -p "$logs"
failed=0
verdicts=()

# section TITLE: a heading for one part's own output.
section() { printf '\n######## %s\n' "$1"; }

# A part's exit status: 0 and 1 (over a goal) are its verdicts; anything else is a failure.
check_status() {
    if (($1 != 0 && $1 != 1)); then
        echo "$2 ended with status $1"
        failed=1
    fi
}

# take LABEL EXPECTED FILE PATTERN: the verdict rows in FILE, of which there must be EXPECTED,
# each after LABEL (none when it is empty).
take() {
    local rows=() row
    mapfile -t rows < <(grep -E "$4" "$3")
    if ((${#rows[@]} != $2)); then
        echo "$3: ${#rows[@]} verdicts where there should be $2"
        failed=1
    fi
    for row in "${rows[@]}"; do
        [[ -n $1 ]] && row=$(printf '%-10s %s' "$1" "$row")
        verdicts+=("$row")
    done
}

section "the library and the demo's process, each compiler and level"
bench/compare_compilers.sh | tee "$logs/compilers.txt"
check_status "${PIPESTATUS[0]}" compare_compilers.sh
# Both compilers at both levels, five figures each; each row begins with its build's name.
sed -n '/^== every ratio/,$p' "$logs/compilers.txt" >"$logs/compilers-verdicts.txt"
take "" 20 "$logs/compilers-verdicts.txt" ' (yes|NO)$'

section "builds for the simulator, the loader and ddspulse-inspect"
if ! { cmake --preset bench && cmake --build --preset bench -j 4 &&
    cmake --preset default && cmake --build build/default -j 4 --target ddspulse-inspect \
        ddspulse-load ddspulse_program_shared; } \
    >"$logs/build.txt" 2>&1; then
    echo "a build failed; the end of $logs/build.txt:"
    tail -20 "$logs/build.txt"
    exit 2
fi
echo "built (log in $logs/build.txt)"

section "the traced simulator"
build/bench/bench/simulator_trace_bench --benchmark_color=false | tee "$logs/simulator.txt" ||
    failed=1
take simulator 2 "$logs/simulator.txt" ' (yes|NO)$'

section "the program loader"
build/bench/bench/program_bench | tee "$logs/program.txt" || failed=1
take loader 2 "$logs/program.txt" ' goal <= '

section "hostile program files"
build/bench/bench/hostile_program_bench | tee "$logs/hostile.txt" || failed=1
take hostile 2 "$logs/hostile.txt" ' goal <= '

section "ddspulse-inspect on a long trace"
bench/inspect_stream_ratio.sh build/default/tools/inspect/ddspulse-inspect |
    tee "$logs/inspect.txt"
check_status "${PIPESTATUS[0]}" inspect_stream_ratio.sh
take inspect 23 "$logs/inspect.txt" '\(goal .*: (within|ABOVE)\)$'

section "a program load from Python"
bench/python_load_ratio.sh build/default | tee "$logs/python.txt"
check_status "${PIPESTATUS[0]}" python_load_ratio.sh
take python 4 "$logs/python.txt" '\(goal .*: (within|ABOVE)\)$'

section "ddspulse-load's whole process"
bench/load_process_bench.py --build build/default --sizes 1000,10000,100000,1000000 |
    tee "$logs/load-process.txt"
check_status "${PIPESTATUS[0]}" load_process_bench.py
take process 7 "$logs/load-process.txt" '\(goal .*: (within|ABOVE)\)$'

section "every goal"
over=0
for row in "${verdicts[@]}"; do
    echo "$row"
    [[ $row =~ (\ NO$|MISSED|ABOVE) ]] && over=1
done
((failed)) && { echo "a part failed to run or lost figures: see above"; exit 2; }
((over)) && { echo "over a goal"; exit 1; }
echo "every goal met"
