#!/usr/bin/env bash
# The emulated PC's kernel: Debian's cloud kernel, downloaded once into build/qemu-kernel.
set -euo pipefail
cd "$(dirname "$0")/../.."
echo "guest kernel: $(tests/qemu/fetch_guest_kernel.sh)"
