#!/usr/bin/env bash
# One end-to-end case of the demo program against the board simulator.
# Usage: demo_case.sh CASE DEMO GOLDEN_TRACE
set -euo pipefail

case_name=$1
demo=$2
golden=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../support/case_helpers.sh"

# Runs the demo with the given environment assignments; leaves out/err/status in $work.
run_demo() {
    run_capturing env -u KXIODRV_TRACE -u KXIODRV_FAIL_AT -u KXIODRV_FAIL_VALUE \
        -u KXIODRV_FAIL_STICKY -u KXIODRV_STATUS -u KXIODRV_OPEN_RESULT -u KXIODRV_CLOSE_RESULT \
        -u KXIODRV_LENIENT -u KXIODRV_PORT_BASE "$@" "$demo"
}

case $case_name in
golden_trace)
    run_demo KXIODRV_TRACE="$work/trace.txt"
    diff -u "$golden" "$work/trace.txt" || fail "trace differs from the golden trace"
    expect_out "status: 0"
    expect_status 0
    expect_no_stderr
    ;;
status_line)
    run_demo
    expect_out "status: 0"
    expect_status 0
    expect_no_stderr
    ;;
exit_status)
    for close in 0 3 255; do
        run_demo KXIODRV_CLOSE_RESULT=$close
        expect_status $close
        expect_out "status: 0"
    done
    # A failed open changes nothing that follows.
    run_demo KXIODRV_OPEN_RESULT=9 KXIODRV_CLOSE_RESULT=4 KXIODRV_TRACE="$work/trace.txt"
    expect_status 4
    expect_out "status: 0"
    head -n1 "$work/trace.txt" | grep -qx 'InitMorvix -> 9' || fail "open result not returned"
    ;;
negative_status)
    run_demo KXIODRV_STATUS=-1
    expect_out "status: -1"
    expect_status 0
    ;;
failure_in_trace)
    # Write 41 is the first byte of the first instruction: the instruction stops there, and
    # the last instruction carries the failure value 7 as its operand (opcode word 0x000076).
    run_demo KXIODRV_TRACE="$work/trace.txt" KXIODRV_FAIL_AT=41 KXIODRV_FAIL_VALUE=7
    expect_out "status: 0"
    expect_status 0
    grep -qx 'kx_outp 0x0346 0x01 -> 7' "$work/trace.txt" || fail "failed write not recorded"
    [[ $(grep -c '^kx_outp' "$work/trace.txt") == 62 ]] || fail "expected 62 writes"
    grep -qx 'kx_outp 0x0346 0x76 -> 0' "$work/trace.txt" || fail "operand not carried on"
    # A dead bus: every write from the 5th on fails.
    run_demo KXIODRV_TRACE="$work/trace.txt" KXIODRV_FAIL_AT=5 KXIODRV_FAIL_STICKY=1
    [[ $(grep -c -- '-> 1$' "$work/trace.txt") == $(($(grep -c '^kx_outp' "$work/trace.txt") - 4)) ]] ||
        fail "sticky failure did not hold"
    ;;
bad_configuration)
    for setting in KXIODRV_FAIL_AT=abc KXIODRV_FAIL_AT=0 KXIODRV_FAIL_AT=' 3' \
        KXIODRV_FAIL_VALUE=0 KXIODRV_FAIL_STICKY=2 KXIODRV_STATUS=99999999999 \
        KXIODRV_CLOSE_RESULT= KXIODRV_TRACE="$work/missing/trace.txt"; do
        run_demo "$setting"
        name=${setting%%=*}
        expect_one_error_line
        grep -q "$name" "$work/err" || fail "$setting: message does not name $name"
        [[ $(cat "$work/status") != 0 ]] || fail "$setting: exit status 0"
        grep -q '^status: ' "$work/out" || fail "$setting: no status line"
    done
    run_demo KXIODRV_FAIL_AT=abc KXIODRV_TRACE="$work/trace.txt"
    grep -q 'expected a whole number in decimal from 1 to 2147483647' "$work/err" || fail "no accepted values"
    # Every call is refused, the status read included.
    grep -qx 'InitMorvix -> -1' "$work/trace.txt" || fail "open not refused"
    grep -qx 'kx_inp 0x0340 -> -1' "$work/trace.txt" || fail "status read not refused"
    grep -qx 'CloseMorvix -> -1' "$work/trace.txt" || fail "close not refused"
    grep -q '^kx_outp .* -> -1$' "$work/trace.txt" || fail "writes not refused"
    ! grep -q -- '-> 0$' "$work/trace.txt" || fail "a call pretended to succeed"
    ;;
trace_written_through)
    # The writer leaves without flushing its streams or closing the simulator; every line must
    # be in the file already, with nothing after them.
    # Lenient: its values outside a byte are accepted, and recorded as passed.
    KXIODRV_LENIENT=1 KXIODRV_TRACE="$work/trace.txt" "$demo" || fail "trace writer failed"
    printf '%s\n' 'InitMorvix -> 0' 'kx_outp 0x0340 0x100 -> 0' 'kx_outp 0x0341 -0x01 -> 0' \
        'kx_outp 0x0342 -0x80000000 -> 0' 'kx_inp 0x0345 -> 0' >"$work/expected"
    lines=$(wc -c <"$work/expected")
    head -c "$lines" "$work/trace.txt" | diff -u "$work/expected" - || fail "trace not written through as passed"
    [[ $(tail -c +$((lines + 1)) "$work/trace.txt" | tr -d '\0' | wc -c) == 0 ]] ||
        fail "more than reserved space after the lines"
    ;;
runpath)
    readelf -d "$demo" | grep -q '(RUNPATH)' || fail "no RUNPATH"
    ! readelf -d "$demo" | grep -q '(RPATH)' || fail "RPATH set"
    readelf -d "$demo" | grep -q 'Shared library: \[libkxiodrv.so.1\]' || fail "driver not linked"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS: $case_name"
