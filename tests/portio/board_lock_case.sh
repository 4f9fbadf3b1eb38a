#!/usr/bin/env bash
# The built port-I/O driver from two processes at once, on this machine's own lock folder:
# the second is refused the board while the first holds it. ioperm is stood in for, so neither
# ever has, or needs, the ports; they only open and close the driver.
# Usage: board_lock_case.sh PORTIO_DIR OPEN_AND_HOLD GRANT_IOPERM_LIBRARY
set -euo pipefail
portio_dir=$1
holder=$2
grant_ioperm=$3
work=$(mktemp -d)
pid=
lock=
lock_folder=
made_lock=
made_folder=
trap '[[ -z $pid ]] || kill -9 $pid 2>/dev/null || true
      [[ -z $made_lock ]] || rm -f "$lock"
      [[ -z $made_folder ]] || rmdir "$lock_folder" 2>/dev/null || true
      rm -rf "$work"' EXIT

source "$(dirname "$0")/../support/case_helpers.sh"

# A board at ports of its own, so that runs of this test at the same time (two builds' suites)
# seldom meet; one that does meets a held board and says so.
base=$(printf '0x%x' $(((RANDOM % 7000 + 600) * 8)))
last=$(printf '0x%x' $((base + 7)))
folder=/tmp
[[ ! -d /run/lock ]] || folder=/run/lock
lock_folder=$folder/kxiodrv
lock=$lock_folder/ports.lock
[[ -e $lock_folder ]] || made_folder=yes
[[ -e $lock ]] || made_lock=yes
if [[ -e $lock && ! -w $lock ]]; then
    echo "SKIP: $lock is another user's (a board driven as root since the machine started)"
    exit 77
fi

# A command, not a function: started in the background, the program is the process $! names.
# (A sanitized build's runtime would refuse to start behind a preloaded library.)
on_board=(env -u KXIODRV_TRACE KXIODRV_PORT_BASE="$base" LD_LIBRARY_PATH="$portio_dir"
    LD_PRELOAD="$grant_ioperm" ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0")

"${on_board[@]}" "$holder" "$work/go" >"$work/first_out" 2>"$work/first_err" &
pid=$!
for _ in $(seq 6000); do
    [[ -s $work/first_out ]] || ! kill -0 $pid 2>/dev/null && break
    sleep 0.01
done
[[ $(head -n 1 "$work/first_out") == "InitMorvix -> 0" ]] ||
    fail "the first process did not open the driver: $(cat "$work/first_out" "$work/first_err")"

run_capturing "${on_board[@]}" "$holder"
expect_out "InitMorvix -> -8" "CloseMorvix -> -1"
expect_one_error_line "KXIODRV port I/O: the board at I/O ports $base-$last is held by process $pid (lock file $lock): one process at a time drives a board"

# A board whose ports overlap the held one's is refused; the next eight ports are another board.
overlapping=$(printf '0x%x' $((base + 4)))
run_capturing "${on_board[@]}" KXIODRV_PORT_BASE="$overlapping" "$holder"
expect_out "InitMorvix -> -8" "CloseMorvix -> -1"
expect_one_error_line "KXIODRV port I/O: the I/O ports $overlapping-$(printf '0x%x' $((base + 11))) overlap the board at I/O ports $base-$last, held by process $pid (lock file $lock): one process at a time drives a port"
run_capturing "${on_board[@]}" KXIODRV_PORT_BASE="$(printf '0x%x' $((base + 8)))" "$holder"
expect_out "InitMorvix -> 0" "CloseMorvix -> 0"
expect_no_stderr

touch "$work/go"
wait $pid || fail "the first process failed"
pid=
[[ $(cat "$work/first_out") == $'InitMorvix -> 0\nCloseMorvix -> 0' ]] ||
    fail "the first process: $(cat "$work/first_out")"

run_capturing "${on_board[@]}" "$holder"
expect_out "InitMorvix -> 0" "CloseMorvix -> 0"
expect_no_stderr
[[ -f $lock && ! -L $lock ]] || fail "no regular lock file at $lock"
if [[ -n $made_folder ]]; then
    [[ $(stat -c %a "$lock_folder") == 755 ]] ||
        fail "the lock folder's mode is $(stat -c %a "$lock_folder")"
fi
if [[ -n $made_lock ]]; then
    [[ $(stat -c %a "$lock") == 644 ]] || fail "the lock file's mode is $(stat -c %a "$lock")"
fi
echo "PASS: board_lock"
