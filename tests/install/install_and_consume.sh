#!/usr/bin/env bash
# Usage: install_and_consume.sh BUILD_DIR CONSUMER_SOURCE C_COMPILER C_FLAGS LINKER_FLAGS
set -euo pipefail
build=$1
consumer=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$consumer" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" \
    -DCMAKE_C_COMPILER="$3" -DCMAKE_C_FLAGS="$4 -Wall -Wextra -Wpedantic -Werror" \
    -DCMAKE_EXE_LINKER_FLAGS="$5" >/dev/null
cmake --build "$work/build" >/dev/null

KXIODRV_TRACE="$work/trace.txt" "$work/build/consumer" >"$work/out"
printf 'status: 0\n' | cmp - "$work/out"
# 10 MHz at a 100 MHz clock is 0x19999999; a 500 ns instruction with flag 0 counts 47 cycles.
grep '^kx_outp 0x0346 ' "$work/trace.txt" | cut -d' ' -f3 | tr '\n' ' ' >"$work/data"
printf '%s' '0x19 0x99 0x99 0x99 0x00 0x00 0x01 0x00 0x00 0x00 0x00 0x00 0x00 0x2f ' | cmp - "$work/data"
echo "PASS: installed package builds and runs a C program"
