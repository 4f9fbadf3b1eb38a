#!/usr/bin/env bash
# ddspulse-load with the built port-I/O driver in the simulator's place, never with
# CAP_SYS_RAWIO: --version names that driver and says it is not the simulator, and a load, which
# reaches the driver's refusal, does not warn of the simulator.
# Usage: tool_driver_case.sh LOAD PORTIO_LIBRARY PROGRAM
set -euo pipefail
load=$1
portio_library=$2
program=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$here/../support/case_helpers.sh"

run() {
    run_capturing env -u KXIODRV_PORT_BASE LD_LIBRARY_PATH="$(dirname "$portio_library")" \
        bash "$here/without_rawio.sh" "$load" "$@"
    [[ $(cat "$work/status") != 99 ]] || fail "could not drop CAP_SYS_RAWIO: $(cat "$work/err")"
}

run --version
expect_status 0
expect_no_stderr
[[ $(sed -n 2p "$work/out") == "driver: $(readlink -f "$portio_library") (not the simulator)" ]] ||
    fail "--version does not name the port-I/O driver: $(cat "$work/out")"
echo "PASS: --version names the port-I/O driver"

run "$program"
expect_status 1
grep -Eq "the driver did not open \(result -[0-9]+: " "$work/err" ||
    fail "the port-I/O driver's refusal is not given its meaning: $(cat "$work/err")"
! grep -q "simulator" "$work/err" || fail "a load on the port-I/O driver warns of the simulator: $(cat "$work/err")"
echo "PASS: a load on the port-I/O driver does not warn of the simulator"
