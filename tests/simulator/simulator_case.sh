#!/usr/bin/env bash
# One case of the built simulator in a process of its own.
# Usage: simulator_case.sh CASE BUILD_FILES...
#   first_call_before_open SIMULATOR_CALLS
#   demo_full_disk DEMO
#   needs_only_libc SIMULATOR_LIBRARY
#   killed_load LONG_LOAD CHECK_SCRIPT INSPECT
#   same_trace_twice LONG_LOAD SIMULATOR_CALLS
#   trace_cut_short LONG_LOAD
#   closed_streams SIMULATOR_CALLS
#   while_first_waits SIMULATOR_CALLS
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

# Starts a load of $2 instructions with the trace $1 that waits after $3 of them until
# $work/go exists; returns once it waits, the load's process id in $pid, its standard error in
# $work/load_err.
start_paused_load() {
    rm -f "$work/go" "$work/progress"
    "${clean_env[@]}" KXIODRV_TRACE="$1" "$long_load" "$2" "$work/progress" "$3" "$work/go" \
        2>"$work/load_err" &
    pid=$!
    wait_for_progress "$work/progress" "$3"
}

# Lets the paused load go on; its exit status in $status once it has ended.
finish_load() {
    touch "$work/go"
    status=0
    wait $pid || status=$?
    pid=
}

case $case_name in
same_trace_twice)
    long_load=$1 calls=$2
    trace=$work/shared.txt
    "${clean_env[@]}" KXIODRV_TRACE="$work/alone.txt" "$long_load" 2000 "$work/p_alone"
    # The second process's calls; its results; how many of them were refused with a message.
    cases=(
        "open out:0x340:1 in:0x340 close|-8 -1 -1 -1|1"
        "out:0x340:1 open close|-1 -8 -1|2"
        "open open|-8 -8|2"
    )
    for row in "${cases[@]}"; do
        IFS='|' read -r second results messages <<<"$row"
        start_paused_load "$trace" 2000 700
        # shellcheck disable=SC2086
        run_capturing "${clean_env[@]}" KXIODRV_TRACE="$trace" "$calls" $second
        # shellcheck disable=SC2086
        expect_out $results
        held="KXIODRV simulator: the trace \"$trace\" is held by process $pid, whose board it is: a trace has one writer; nothing of it was changed"
        [[ $(grep -cxF "$held" "$work/err") == "$messages" && $(wc -l <"$work/err") == "$messages" ]] ||
            fail "$second: standard error was '$(cat "$work/err")', expected $messages times '$held'"
        finish_load
        [[ $status == 0 ]] || fail "$second: the first load ended with $status: $(cat "$work/load_err")"
        [[ ! -s $work/load_err ]] || fail "$second: the first load reported: $(cat "$work/load_err")"
        cmp "$work/alone.txt" "$trace" || fail "$second: the first load's trace is not whole"
    done
    ;;
trace_cut_short)
    long_load=$1
    trace=$work/cut.txt
    message="KXIODRV simulator: the trace \"$trace\" cannot be written (it was cut short or written to behind the simulator's back); every call returns -1 until InitMorvix starts a new trace"
    for change in "truncate -s 0" "truncate -s half" "truncate -s -1" "append"; do
        start_paused_load "$trace" 200000 700
        size=$(stat -c %s "$trace")
        case $change in
        "truncate -s half") truncate -s $((size / 2)) "$trace" ;;
        append) echo "a line of another writer" >>"$trace" ;;
        *) $change "$trace" ;;
        esac
        changed_size=$(stat -c %s "$trace")
        finish_load
        [[ $status == 1 ]] || fail "$change: the load ended with $status, expected its own failure (1)"
        [[ $(cat "$work/load_err") == "$message" ]] ||
            fail "$change: standard error was '$(cat "$work/load_err")', expected '$message'"
        [[ $(stat -c %s "$trace") == "$changed_size" ]] || fail "$change: written to after the change"
    done
    # Cut while the load runs on: a line written between the check and the cut lands at the
    # start of the emptied file, and the next call fails.
    rm -f "$work/progress"
    "${clean_env[@]}" KXIODRV_TRACE="$trace" "$long_load" 2000000 "$work/progress" 2>"$work/load_err" &
    pid=$!
    wait_for_progress "$work/progress" 2000
    truncate -s 0 "$trace"
    status=0
    wait $pid || status=$?
    pid=
    [[ $status == 1 ]] || fail "cut while running: the load ended with $status, expected 1"
    [[ $(cat "$work/load_err") == "$message" ]] ||
        fail "cut while running: standard error was '$(cat "$work/load_err")', expected '$message'"
    ;;
while_first_waits)
    # A second process with the trace of a first that waits, after the first's calls: a call
    # after CloseMorvix lets the board go again; reading its own trace keeps it.
    calls=$1
    trace=$work/trace.txt
    held="KXIODRV simulator: the trace \"$trace\" is held by "
    # The first's calls before it waits, and their results; the second's calls, their results,
    # and the start of what it prints.
    cases=(
        "open close out:0x340:1|0 0 -1|open out:0x341:2 close|0 0 0|"
        "open out:0x340:1 peek|0 0 41|open close|-8 -1|$held"
    )
    for row in "${cases[@]}"; do
        IFS='|' read -r first first_results second results message <<<"$row"
        rm -f "$work/go" "$work/first_out"
        # shellcheck disable=SC2086
        "${clean_env[@]}" KXIODRV_TRACE="$trace" "$calls" $first wait:"$work/go" \
            >"$work/first_out" &
        pid=$!
        count=$(wc -w <<<"$first_results")
        for _ in $(seq 6000); do
            [[ -s $work/first_out && $(wc -l <"$work/first_out") -ge $count ]] && break
            kill -0 $pid 2>/dev/null || break
            sleep 0.01
        done
        [[ $(tr '\n' ' ' <"$work/first_out") == "$first_results " ]] ||
            fail "$first: the first process gave $(cat "$work/first_out")"
        # shellcheck disable=SC2086
        run_capturing "${clean_env[@]}" KXIODRV_TRACE="$trace" "$calls" $second
        # shellcheck disable=SC2086
        expect_out $results
        if [[ -n $message ]]; then
            expect_one_error_line "$message"
        else
            expect_no_stderr
        fi
        touch "$work/go"
        wait $pid || fail "$first: the first process failed"
        pid=
    done
    ;;
closed_streams)
    calls=$1
    printf '%s\n' 'InitMorvix -> 0' 'kx_outp 0x0340 0x01 -> 0' 'kx_outp 0x0341 0x02 -> 0' \
        'CloseMorvix -> 0' >"$work/expected"
    for closed in "0<&-" "1>&-" "2>&-" "0<&- 1>&- 2>&-"; do
        (
            eval "exec $closed"
            exec "${clean_env[@]}" KXIODRV_TRACE="$work/trace.txt" "$calls" open out:0x340:1 \
                streams out:0x341:2 close
        ) || fail "$closed: simulator_calls failed"
        diff -u "$work/expected" "$work/trace.txt" >&2 || fail "$closed: a message went into the trace"
    done
    ;;
first_call_before_open)
    # The process's first call reads the settings and starts the trace, which the first
    # InitMorvix continues.
    run_capturing "${clean_env[@]}" KXIODRV_TRACE="$work/trace.txt" "$1" out:0x340:1 open out:0x340:2 close
    expect_out -1 0 0 0
    expect_one_error_line "KXIODRV simulator: kx_outp: the driver is not open, open it first with InitMorvix"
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
    # Killed early and late; a load that is not killed ends by itself after a while.
    for wanted in 500 20000; do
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
        grep -q 'never ended' "$work/out" ||
            fail "ddspulse-inspect does not say the killed load never ended"
    done
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS: $case_name"
