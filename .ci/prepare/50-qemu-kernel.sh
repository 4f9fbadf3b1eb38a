#!/usr/bin/env bash
# The emulated PC's kernel: Debian's cloud kernel, downloaded once into build/qemu-kernel.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! kernel=$(tests/qemu/fetch_guest_kernel.sh); then
    echo "prepare: could not fetch the emulated PC's guest kernel (see the messages above and" \
        "tests/qemu/fetch_guest_kernel.sh); the emulated-PC test cannot run" >&2
    exit 1
fi
echo "guest kernel: $kernel"
