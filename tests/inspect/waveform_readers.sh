#!/usr/bin/env bash
# The waveforms read by readers no one here wrote: sigrok's VCD input sees an edge at every
# instruction's start, with the channels and flags of that instruction, one by one as the dry run
# and the JSON report give them; GTKWave's vcd2fst converts both forms with nothing said, and
# fst2vcd gives back every value change at its time.
# Usage: waveform_readers.sh LOAD INSPECT SOURCE_DIR
set -euo pipefail

load=$1
inspect=$2
source_dir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$source_dir/tests/support/case_helpers.sh"

# A time in the VCD's timescale ("10 ns") as ns, for times that are whole ns.
to_ns_awk='
function unit_ns(u) { return u == "s" ? 1e9 : u == "ms" ? 1e6 : u == "us" ? 1e3 : u == "ns" ? 1 : u == "ps" ? 1e-3 : 1e-6 }'

# sigrok's reading of a VCD as "start_ns channel_a channel_b flags_0...flags_9", one line per
# time at which any wire changed, the state of those wires after the change.
sigrok_states() {  # VCD DOWNSAMPLE
    sigrok-cli -I "vcd:downsample=$2" -i "$1" -O vcd 2>"$work/sigrok_err" >"$work/sigrok.vcd" ||
        fail "sigrok-cli could not read $1: $(cat "$work/sigrok_err")"
    [[ ! -s $work/sigrok_err ]] || fail "sigrok-cli said: $(cat "$work/sigrok_err")"
    awk "$to_ns_awk"'
        /^\$timescale/ { scale = $2 * unit_ns($3) }
        /^\$var/ { name[$4] = $5 }
        /^#/ {
            if (NF == 1) next  # the end of the capture: nothing changes there
            for (k = 2; k <= NF; k++) value[name[substr($k, 2)]] = substr($k, 1, 1)
            line = sprintf("%.0f %s %s", substr($1, 2) * scale, value["channel_a"], value["channel_b"])
            for (b = 0; b < 10; b++) line = line " " value["flags_" b]
            print line
        }' "$work/sigrok.vcd"
}

# The same from a JSON document's instructions: the dry run's or the JSON report's.
json_states() {  # JSON INSTRUCTIONS_PATH
    jq -r "$2"' | .[] | [(.start_ns | tostring), (if .channel_a then 1 else 0 end),
        (if .channel_b then 1 else 0 end), (.flags as $f | range(10) | ($f / pow(2; .) | floor) % 2)]
        | map(tostring) | join(" ")' "$1"
}

# Every value change of a VCD as "time name value", sorted, whatever the codes and the order
# within a time; vectors without their leading zeros, reals to 15 digits (GTKWave keeps 16).
value_changes() {  # VCD
    awk '
        /^\$var/ { name[$4] = $5; next }
        /^\$enddefinitions/ { body = 1; next }
        !body || /^\$/ { next }
        /^#/ { time = substr($1, 2); next }
        /^b/ { v = substr($1, 2); sub(/^0+/, "", v); print time, name[$2], "b" (v == "" ? "0" : v); next }
        /^r/ { v = substr($1, 2); print time, name[$2], "r" (v == "nan" ? v : sprintf("%.15g", v)); next }
        { print time, name[substr($1, 2)], substr($1, 1, 1) }' "$1" | sort
}

# The states at the instructions' starts, as JSON gives them and as sigrok reads the waveform,
# line by line; a JSON document without instructions is a fault of the test.
compare_starts() {  # JSON INSTRUCTIONS_PATH VCD_BITS DOWNSAMPLE WHAT
    json_states "$1" "$2" >"$work/json_states"
    [[ $(wc -l <"$work/json_states") -gt 1 ]] || fail "$5: no instructions in $1"
    sigrok_states "$3" "$4" >"$work/sigrok_states"
    diff -u "$work/json_states" "$work/sigrok_states" >&2 ||
        fail "sigrok's edges in the waveform of $5 are not the starts of its instructions"
}

# Both forms of a waveform through vcd2fst and back.
check_gtkwave() {  # VCD...
    local vcd
    for vcd in "$@"; do
        rm -f "$work/w.fst"
        vcd2fst "$vcd" "$work/w.fst" >"$work/fst_out" 2>"$work/fst_err" ||
            fail "vcd2fst refused $vcd: $(cat "$work/fst_err")"
        [[ ! -s $work/fst_err && ! -s $work/fst_out ]] ||
            fail "vcd2fst said of $vcd: $(cat "$work/fst_out" "$work/fst_err")"
        [[ -s $work/w.fst ]] || fail "vcd2fst made no FST of $vcd"
        fst2vcd "$work/w.fst" >"$work/back.vcd" 2>"$work/fst_err" || fail "fst2vcd failed on $vcd"
        value_changes "$vcd" >"$work/ours"
        value_changes "$work/back.vcd" >"$work/theirs"
        [[ $(wc -l <"$work/ours") -gt 19 ]] || fail "no value changes in $vcd"
        diff -u "$work/ours" "$work/theirs" >&2 ||
            fail "GTKWave's reading of $vcd differs from its value changes"
    done
}

# One program: the waveform of its dry run, in both forms, as the readers see it.
check_program() {  # PROGRAM DOWNSAMPLE
    "$load" --check --format json "$1" >"$work/dry_run.json" || fail "the dry run of $1 failed"
    "$load" --check --vcd "$work/p.vcd" "$1" >/dev/null || fail "--vcd failed for $1"
    "$load" --check --vcd-bits "$work/p_bits.vcd" "$1" >/dev/null || fail "--vcd-bits failed for $1"
    compare_starts "$work/dry_run.json" .board.instructions "$work/p_bits.vcd" "$2" "$1"
    check_gtkwave "$work/p.vcd" "$work/p_bits.vcd"
}

# 40 instructions of lengths from 80 ns to 9 us at 62.5 MHz (16 ns a cycle, times in ns),
# channels and flags changing from one to the next, some alike.
{
    printf 'format = "ddspulse-program"\nversion = 1\n'
    printf 'frequency_registers = [1.5, 2.5, 3.5]\nphase_bank_a = [0.0, 45.0]\nphase_bank_b = [0.0]\n'
    printf '[board]\nclock_mhz = 62.5\n'
    for n in $(seq 0 39); do
        printf '[[instructions]]\nfrequency_register = %d\nphase_a_register = %d\n' $((n % 3)) $((n % 2))
        printf 'phase_b_register = 0\nchannel_a = %s\nchannel_b = %s\n' \
            "$([[ $((n % 3)) == 0 ]] && echo true || echo false)" \
            "$([[ $((n / 4 % 2)) == 0 ]] && echo true || echo false)"
        printf 'flags = %d\nopcode = 0\nlength_ns = %d\n' $(((n * 37) % 1024 * (n % 5 != 4))) \
            $((80 + (n * 7919) % 9000 / 16 * 16))
    done
} >"$work/varied.toml"

check_program "$work/varied.toml" 1
# One-second instructions: sigrok reads them at a millionth of the clock's samples.
check_program "$source_dir/examples/demo.toml" 1000000

# The golden trace, as ddspulse-inspect writes it, against its own JSON report.
golden=$source_dir/tests/golden/demo_trace.txt
"$inspect" --clock-mhz 100 --format json "$golden" >"$work/report.json"
"$inspect" --clock-mhz 100 --format vcd "$golden" >"$work/t.vcd"
"$inspect" --clock-mhz 100 --format vcd-bits "$golden" >"$work/t_bits.vcd"
compare_starts "$work/report.json" .instructions "$work/t_bits.vcd" 1000000 "the golden trace"
check_gtkwave "$work/t.vcd" "$work/t_bits.vcd"

echo "PASS: sigrok and GTKWave read the waveforms as the dry run lays the programs out"
