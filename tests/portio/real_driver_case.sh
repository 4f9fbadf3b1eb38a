#!/usr/bin/env bash
# One case of the built port-I/O driver on this machine, where it must never reach the bus:
# every run is without CAP_SYS_RAWIO, so only the refusals can be seen.
# Usage: real_driver_case.sh CASE DEMO PORTIO_DIR UNOPENED_CALLS
set -euo pipefail
case_name=$1
demo=$2
portio_dir=$3
probe=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$here/../support/case_helpers.sh"

# Runs a program with the port-I/O driver in the simulator's place; leaves out/err/status.
run() {
    run_capturing env -u KXIODRV_PORT_BASE LD_LIBRARY_PATH="$portio_dir" "$@"
    [[ $(cat "$work/status") != 99 ]] || fail "could not drop CAP_SYS_RAWIO: $(cat "$work/err")"
}

# The one line that says the ports were refused: for want of permission where the kernel
# offers ioperm(2), or because it offers none (some virtual machines' kernels).
expect_ports_refused() {  # ports program
    local refused="KXIODRV port I/O: cannot have the board's I/O ports $1: this kernel gives programs no access to I/O ports (ioperm is not available)"
    if [[ $(cat "$work/err") == "$refused" ]]; then
        echo "note: this kernel has no ioperm(2); the refusal for want of permission is seen in the emulated PC"
        return
    fi
    expect_one_error_line "KXIODRV port I/O: no permission for the board's I/O ports $1: run the program as root, or give it CAP_SYS_RAWIO with: setcap cap_sys_rawio+ep $2"
}

case $case_name in
demo_without_permission)
    # Also shows that LD_LIBRARY_PATH put this driver in the simulator's place.
    run "$here/without_rawio.sh" "$demo"
    expect_out "status: -1"
    expect_status 255
    expect_ports_refused 0x340-0x347 "$(readlink -f "$demo")"
    ;;
demo_port_base)
    run env KXIODRV_PORT_BASE=0x300 "$here/without_rawio.sh" "$demo"
    expect_ports_refused 0x300-0x307 "$(readlink -f "$demo")"
    for setting in 0x34g 0340 65529 '' ' 832'; do
        run env KXIODRV_PORT_BASE="$setting" "$here/without_rawio.sh" "$demo"
        expect_out "status: -1"
        expect_status 255
        expect_one_error_line "KXIODRV port I/O: KXIODRV_PORT_BASE=\"$setting\" is not accepted; expected the board's first port, 0 to 65528 in decimal or 0x0 to 0xfff8 in hex"
    done
    ;;
unopened_calls)
    run "$here/without_rawio.sh" "$probe"
    expect_out "kx_outp 0x340 0x11 -> -1" "kx_outp 0x348 0x00 -> -1" "kx_inp 0x340 -> -1" \
        "CloseMorvix -> -1"
    expect_status 0
    expect_no_stderr
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS: $case_name"
