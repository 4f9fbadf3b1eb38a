#!/usr/bin/env bash
# A program load from Python against ddspulse-load on the same program, against the simulator
# without a trace: the CPU time (user and system) and the peak memory of each child, from
# /usr/bin/time -v, the Python figures as ratios to ddspulse-load's, measured in this one run.
# Two loads from Python: the file read with ddspulse.read_program, and the same program built
# in Python as a Program (its building counted, as it is the user's). Each command's best CPU
# time of a few runs taken in turns, and its highest peak. The Python loads leave the receipt's
# instruction list out (receipt_instructions=False), as ddspulse-load without --receipt makes
# none either.
#
#   bench/python_load_ratio.sh [BUILD-DIR] [INSTRUCTIONS]
#
# BUILD-DIR (build/default) holds ddspulse-load, the shared libraries and the simulator;
# INSTRUCTIONS is 200000 by default. Exit status 1 when a ratio is above its goal (CPU time
# 1.3x, peak memory 1.5x), 2 when a command fails.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2

build=${1:-build/default}
instructions=${2:-200000}
runs=${RUNS:-3}
python=${PYTHON:-python3}

for tool in "$python" /usr/bin/time; do
    if ! command -v "$tool" >/dev/null; then
        echo "python_load_ratio: $tool is missing (apt-get install python3 time)"
        exit 2
    fi
done
load=$build/tools/load/ddspulse-load
libraries=("$build/board/libddspulse.so.1" "$build/program/libddspulse_program.so.1"
    "$build/driver/libkxiodrv.so.1")
for file in "$load" "${libraries[@]}"; do
    if [[ ! -e $file ]]; then
        echo "python_load_ratio: no $file (build $build first)"
        exit 2
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
program=$work/program.toml

# The same program as a file and as a Program: two registers in each memory, and instructions
# whose fields all change from one to the next.
cat >"$work/program.py" <<'EOF'
import sys

N = int(sys.argv[2])


def fields(k):
    return dict(frequency_register=k % 2, phase_a_register=1, phase_b_register=k % 2,
                channel_a=True, channel_b=k % 3 != 0, flags=k % 1024, opcode=k % 2,
                length_ns=float(1000 + 10 * (k % 50)))


def write_file(path):
    lines = ['format = "ddspulse-program"', "version = 1",
             "frequency_registers = [6.25, 10.0]", "phase_bank_a = [0.0, 90.0]",
             "phase_bank_b = [0.0, 180.0]", "[board]", "clock_mhz = 100.0"]
    for k in range(N):
        lines.append("[[instructions]]")
        for key, value in fields(k).items():
            lines.append(f"{key} = {str(value).lower() if isinstance(value, bool) else value}")
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


def built():
    import ddspulse
    return ddspulse.Program(clock_mhz=100.0, frequency_registers=[6.25, 10.0],
                            phase_bank_a=[0.0, 90.0], phase_bank_b=[0.0, 180.0],
                            instructions=[ddspulse.Instruction(**fields(k)) for k in range(N)])


def load(program):
    import ddspulse
    with ddspulse.Board(clock_mhz=100.0) as board:
        receipt = board.load(program, receipt_instructions=False)
    if not receipt["ok"] or receipt["writes"] != receipt["planned_writes"]:
        sys.exit(f"the load from Python failed: {receipt.get('problems')}")


if sys.argv[1] == "file":
    write_file(sys.argv[3])
elif sys.argv[1] == "read":
    import ddspulse
    load(ddspulse.read_program(sys.argv[3]))
else:
    load(built())
EOF
"$python" "$work/program.py" file "$instructions" "$program" || exit 2

export PYTHONPATH=$PWD/python
export DDSPULSE_LIBRARY=${libraries[0]} DDSPULSE_PROGRAM_LIBRARY=${libraries[1]}
export DDSPULSE_DRIVER_LIBRARY=${libraries[2]}

# One run of a command: its CPU seconds (user and system) and peak RSS in kB, appended to
# $work/$1.runs.
run_once() {
    local name=$1
    shift
    if ! env -u KXIODRV_TRACE /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null \
        2>"$work/stderr.txt"; then
        echo "python_load_ratio: $name failed, so its figures would mean nothing:"
        head -5 "$work/stderr.txt"
        exit 2
    fi
    awk -F': ' '/User time/ { cpu += $2 } /System time/ { cpu += $2 }
        /Maximum resident set size/ { kb = $2 } END { print cpu, kb }' "$work/time.txt" \
        >>"$work/$name.runs"
}

# The best CPU seconds of a command's runs, and its highest peak RSS.
best() {
    awk 'NR == 1 || $1 < c { c = $1 } $2 > kb { kb = $2 } END { print c, kb }' "$work/$1.runs"
}

# The three take turns, so that a change in the machine's load falls on all of them.
for ((n = 0; n < runs; ++n)); do
    run_once load "$load" "$program"
    run_once file "$python" "$work/program.py" read "$instructions" "$program"
    run_once built "$python" "$work/program.py" built "$instructions"
done
read -r load_cpu load_kb < <(best load)
read -r file_cpu file_kb < <(best file)
read -r built_cpu built_kb < <(best built)

failed=0
# A ratio beside its goal: name, value, goal.
report() {
    local verdict=within
    if ! awk -v v="$2" -v g="$3" 'BEGIN { exit !(v <= g) }'; then
        verdict=ABOVE
        failed=1
    fi
    printf '  %-50s %5s x  (goal %s x: %s)\n' "$1" "$2" "$3" "$verdict"
}
# A floor below time's 10 ms resolution counts as 10 ms.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / (b > 0.01 ? b : 0.01) }'; }

echo "a load of $instructions instructions, best CPU time and highest peak of $runs runs:"
echo "  ddspulse-load:                 $load_cpu s, $((load_kb / 1024)) MB"
echo "  Python, the file read:         $file_cpu s, $((file_kb / 1024)) MB"
echo "  Python, a Program built there: $built_cpu s, $((built_kb / 1024)) MB"
report "the file from Python: CPU time / ddspulse-load" "$(ratio "$file_cpu" "$load_cpu")" 1.3
report "the file from Python: peak memory / ddspulse-load" "$(ratio "$file_kb" "$load_kb")" 1.5
report "a Program: CPU time / ddspulse-load" "$(ratio "$built_cpu" "$load_cpu")" 1.3
report "a Program: peak memory / ddspulse-load" "$(ratio "$built_kb" "$load_kb")" 1.5
exit $failed
