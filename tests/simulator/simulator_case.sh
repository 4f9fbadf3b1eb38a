#!/usr/bin/env bash
# One case of the built simulator in a process of its own.
# Usage: simulator_case.sh CASE BUILD_FILES...
#   first_call_before_open SIMULATOR_CALLS
#   demo_full_disk DEMO
#   needs_only_libc SIMULATOR_LIBRARY
#   killed_load LONG_LOAD CHECK_SCRIPT INSPECT
set -euo pipefail

case_name=$1
shift
work=$(mktemp -d)
pid=
trap '[[ -z $pid ]] || kill -9 $pid 2>/dev/null || true; rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../support/case_helpers.sh"

# Every KXIODRV_* setting cleared but those given after it. A command, not a function: a
# program started in the background through it is the process that $! names.
clean_env=(env -u KXIODRV_TRACE -u KXIODRV_FAIL_AT -u KXIODRV_FAIL_VALUE -u KXIODRV_FAIL_STICKY
    -u KXIODRV_STATUS -u KXIODRV_OPEN_RESULT -u KXIODRV_CLOSE_RESULT -u KXIODRV_LENIENT
    -u KXIODRV_PORT_BASE)

# Polls the progress file until at least $2 instructions have returned.
wait_for_progress() {
    local file=$1 wanted=$2
    for _ in $(seq 6000); do
        [[ -s $file ]] && (($(head -c 20 "$file" | sed 's/^0*//;s/^$/0/') >= wanted)) && return 0
        sleep 0.01
    done
    fail "the load did not reach $wanted instructions"
}

case $case_name in
first_call_before_open)
    # The process's first call reads the settings and starts the trace, which the first
    # InitMorvix continues.
    run_capturing "${clean_env[@]}" KXIODRV_TRACE="$work/trace.txt" "$1" out:0x340:1 open out:0x340:2 close
    expect_out -1 0 0 0
    expect_no_stderr
    printf '%s\n' 'kx_outp 0x0340 0x01 -> -1' 'InitMorvix -> 0' 'kx_outp 0x0340 0x02 -> 0' \
        'CloseMorvix -> 0' >"$work/expected"
    diff -u "$work/expected" "$work/trace.txt" || fail "trace of a first call before the open"
    ;;
demo_full_disk)
    run_capturing "${clean_env[@]}" KXIODRV_TRACE=/dev/full "$1"
    expect_out "status: -1"
    expect_status 255
    expect_one_error_line 'KXIODRV simulator: the trace "/dev/full" cannot be written (No space left on device)'
    ;;
needs_only_libc)
    readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' >"$work/needed"
    grep -qx 'libc\.so\.[0-9]*' "$work/needed" || fail "no libc among: $(cat "$work/needed")"
    # Sanitizer runtimes are what a sanitized build adds, never the simulator itself.
    others=$(grep -vx -e 'libc\.so\.[0-9]*' -e 'ld-linux.*\.so\.[0-9]*' -e 'lib[a-z]*san\.so\.[0-9]*' \
        "$work/needed" || true)
    [[ -z $others ]] || fail "the simulator needs more than the C library: $others"
    ;;
killed_load)
    long_load=$1 check=$2 inspect=$3
    # No trace of this test may fill the disk, whatever goes wrong (in 1024-byte blocks).
    ulimit -f 1000000
    # Killed early, in the first reserved steps, and late, after the steps have grown; a load
    # that is not killed ends by itself after a while.
    for wanted in 500 20000 150000; do
        "${clean_env[@]}" KXIODRV_TRACE="$work/killed.txt" "$long_load" 2000000 "$work/progress" &
        pid=$!
        wait_for_progress "$work/progress" $wanted
        kill -9 $pid
        status=0
        wait $pid || status=$?
        [[ $status == 137 ]] || fail "the load ended with $status before it was killed"
        returned=$((10#$(head -c 20 "$work/progress")))
        "${clean_env[@]}" KXIODRV_TRACE="$work/returned.txt" "$long_load" $returned "$work/p1"
        "${clean_env[@]}" KXIODRV_TRACE="$work/more.txt" "$long_load" $((returned + 2)) "$work/p2"
        python3 "$check" "$work/killed.txt" "$work/returned.txt" "$work/more.txt" ||
            fail "killed after $returned instructions"
        run_capturing "$inspect" "$work/killed.txt"
        expect_status 1
        grep -q 'unwritten space' "$work/out" "$work/err" ||
            fail "ddspulse-inspect does not say the trace ends in unwritten space"
    done
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS: $case_name"
