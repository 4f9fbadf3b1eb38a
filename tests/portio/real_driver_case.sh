#!/usr/bin/env bash
# One case of the built port-I/O driver on this machine, where it must never reach the bus:
# every run is without CAP_SYS_RAWIO, so only the refusals can be seen.
# Usage: real_driver_case.sh CASE DEMO PORTIO_DIR UNOPENED_CALLS REFUSE_IOPERM_LIBRARY
set -euo pipefail
case_name=$1
demo=$2
portio_dir=$3
probe=$4
refuse_ioperm=$5
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$here/../support/case_helpers.sh"

# Runs a program with the port-I/O driver in the simulator's place; leaves out/err/status.
run() {
    run_capturing env -u KXIODRV_PORT_BASE LD_LIBRARY_PATH="$portio_dir" "$@"
    [[ $(cat "$work/status") != 99 ]] || fail "could not drop CAP_SYS_RAWIO: $(cat "$work/err")"
}

# What says the ports were refused: for want of permission where the kernel offers ioperm(2),
# or because it offers none (some virtual machines' kernels), in one line. Without permission,
# the build tree's demo, given this driver through LD_LIBRARY_PATH, is told to install: a
# capability on it would make the loader ignore LD_LIBRARY_PATH and load the simulator.
expect_ports_refused() {  # ports
    local refused="KXIODRV port I/O: cannot have the board's I/O ports $1: this kernel gives programs no access to I/O ports (ioperm is not available)"
    if [[ $(cat "$work/err") == "$refused" ]]; then
        echo "note: this kernel has no ioperm(2); the refusal for want of permission is seen in demo_advice and the emulated PC"
        return
    fi
    expect_install_advice "$1"
}

expect_install_advice() {  # ports
    local build
    build=$(dirname "$(readlink -f "$portio_dir")")
    [[ $(head -n 1 "$work/err") == "KXIODRV port I/O: no permission for the board's I/O ports $1: run the program as root, or give an installed copy of it CAP_SYS_RAWIO. "* ]] ||
        fail "standard error does not say that permission is missing: $(cat "$work/err")"
    printf '  %s\n' "sudo cmake --install $build --prefix /usr/local" \
        "sudo cmake --install $build --prefix /usr/local --component portio_driver" \
        "sudo ldconfig" "sudo setcap cap_sys_rawio+ep /usr/local/bin/ddspulse-demo" >"$work/expected_err"
    tail -n +2 "$work/err" | diff -u "$work/expected_err" - >&2 ||
        fail "the advice does not install this build tree"
}

case $case_name in
demo_without_permission)
    # Also shows that LD_LIBRARY_PATH put this driver in the simulator's place.
    run "$here/without_rawio.sh" "$demo"
    expect_out "status: -1"
    expect_status 255
    expect_ports_refused 0x340-0x347
    ;;
demo_port_base)
    run env KXIODRV_PORT_BASE=0x300 "$here/without_rawio.sh" "$demo"
    expect_ports_refused 0x300-0x307
    for setting in 0x34g 0340 65529 '' ' 832'; do
        run env KXIODRV_PORT_BASE="$setting" "$here/without_rawio.sh" "$demo"
        expect_out "status: -1"
        expect_status 255
        expect_one_error_line "KXIODRV port I/O: KXIODRV_PORT_BASE=\"$setting\" is not accepted; expected the board's first port, 0 to 65528 in decimal or 0x0 to 0xfff8 in hex"
    done
    ;;
demo_advice)
    # As the kernel refuses a user; what the advice leads to is seen in the emulated PC.
    for base in 0x340 0x300; do
        # A sanitizer build wants its runtime first among the libraries; the preload only
        # stands in for the kernel's refusal, so the order does not matter here.
        run env KXIODRV_PORT_BASE=$base LD_PRELOAD="$refuse_ioperm" \
            ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
            "$here/without_rawio.sh" "$demo"
        expect_out "status: -1"
        expect_status 255
        expect_install_advice "$(printf '0x%x-0x%x' $((base)) $((base + 7)))"
    done
    ;;
unopened_calls)
    run "$here/without_rawio.sh" "$probe"
    expect_out "kx_outp 0x340 0x11 -> -1" "kx_outp 0x348 0x00 -> -1" "kx_inp 0x340 -> -1" \
        "CloseMorvix -> -1"
    expect_status 0
    # Said once, at the first refused call, not at each of the four.
    expect_one_error_line "KXIODRV port I/O: kx_outp: the driver is not open, open it first with InitMorvix"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS: $case_name"
