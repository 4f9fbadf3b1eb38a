#!/usr/bin/env bash
# The port-I/O driver end to end: the demo and the driver, statically linked, in an emulated
# PC (QEMU) with a capture device at each of the board's ports. Never touches the host's ports.
set -euo pipefail
cd "$(dirname "$0")/../.."

skip() {
    echo "skipped: $*"
    exit 77
}

[[ $(uname -m) == x86_64 ]] || skip "the emulated PC runs an x86-64 guest; this host is $(uname -m)"
command -v qemu-system-x86_64 >/dev/null ||
    skip "qemu-system-x86_64 is missing (apt-get install qemu-system-x86)"
command -v cpio >/dev/null || skip "cpio is missing (apt-get install cpio)"
[[ -x /bin/busybox ]] && ! readelf -l /bin/busybox | grep -q 'program interpreter' ||
    skip "a statically linked /bin/busybox is missing (apt-get install busybox-static)"
kernel=$(tests/qemu/fetch_guest_kernel.sh) ||
    skip "the guest kernel could not be fetched (see .ci/prepare/50-qemu-kernel.sh)"

cmake --preset default
cmake --build --preset default --target guest_programs
tests/qemu/emulated_pc_test.sh build/default/guest "$kernel" tests/golden/demo_trace.txt \
    build/qemu-test
