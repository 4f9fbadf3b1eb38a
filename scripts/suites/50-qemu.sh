#!/usr/bin/env bash
# The port-I/O driver end to end: the demo and the driver, statically linked, in an emulated
# PC (QEMU) with a capture device at each of the board's ports. Never touches the host's ports.
set -euo pipefail
source "$(dirname "$0")/require.sh"

[[ $(uname -m) == x86_64 ]] || skip "the emulated PC runs an x86-64 guest; this host is $(uname -m)"
require_commands cmake ninja c++ cpio readelf
command -v qemu-system-x86_64 >/dev/null ||
    skip "'qemu-system-x86_64' is not installed (apt-get install qemu-system-x86)"
[[ -x /bin/busybox ]] && ! readelf -l /bin/busybox | grep -q 'program interpreter' ||
    skip "no statically linked /bin/busybox (apt-get install busybox-static)"
kernel=$(tests/qemu/fetch_guest_kernel.sh) ||
    skip "the guest kernel could not be fetched (see tests/qemu/fetch_guest_kernel.sh)"

command -v setcap >/dev/null || skip "'setcap' is not installed (apt-get install libcap2-bin)"

cmake --preset default
cmake --build --preset default --target guest_programs -j 4
# A build as a user makes it, with the demo linked against the simulator: the driver's advice
# is followed from it.
cmake --preset demo -B build/qemu-install
cmake --build build/qemu-install -j 4
tests/qemu/emulated_pc_test.sh build/default/guest "$kernel" tests/golden/demo_trace.txt \
    build/qemu-test build/qemu-install
