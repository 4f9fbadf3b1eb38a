#!/usr/bin/env bash
# Usage: install_and_consume.sh BUILD_DIR CONSUMER_SOURCE C_COMPILER C_FLAGS LINKER_FLAGS README
# Installs the build into a scratch prefix, then builds the README's C example against it twice:
# through the CMake package and through pkg-config.
set -euo pipefail
build=$1
consumer=$2
cc=$3
cflags="$4 -Wall -Wextra -Wpedantic -Werror"
ldflags=$5
readme=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs a built consumer against the simulator and checks its output and the bytes it wrote.
check_consumer() {
    local how=$1
    shift
    KXIODRV_TRACE="$work/trace.txt" "$@" >"$work/out" || fail "$how: the program failed"
    printf 'status: 0\n' | cmp - "$work/out" || fail "$how: wrong output"
    # 10 MHz at a 100 MHz clock is 0x19999999; a 500 ns instruction with flag 0 counts 47 cycles.
    grep '^kx_outp 0x0346 ' "$work/trace.txt" | cut -d' ' -f3 | tr '\n' ' ' >"$work/data"
    printf '%s' '0x19 0x99 0x99 0x99 0x00 0x00 0x01 0x00 0x00 0x00 0x00 0x00 0x00 0x2f ' |
        cmp - "$work/data" || fail "$how: wrong bytes on the bus"
    echo "PASS: $how builds and runs the C example"
}

# The README's example is the first C block of its "Using the library" section.
awk '/^## Using the library/ { section = 1 } section && /^```c$/ { inside = 1; next }
     inside && /^```$/ { exit } inside { print }' "$readme" >"$work/readme_example.c"
cmp "$consumer/consumer.c" "$work/readme_example.c" ||
    fail "the README's C example differs from $consumer/consumer.c"

cmake --install "$build" --prefix "$work/prefix" >/dev/null

cmake -S "$consumer" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$work/build" >/dev/null
check_consumer "the installed CMake package" "$work/build/consumer"

pc_file=$(find "$work/prefix" -name ddspulse.pc)
[[ -n $pc_file ]] || fail "no ddspulse.pc installed"
export PKG_CONFIG_PATH=${pc_file%/*}
# shellcheck disable=SC2046,SC2086 # pkg-config's output is a list of words
"$cc" $cflags $(pkg-config --cflags ddspulse) "$work/readme_example.c" \
    $(pkg-config --libs ddspulse) $ldflags -o "$work/pc_consumer"
check_consumer "pkg-config" env LD_LIBRARY_PATH="$(pkg-config --variable=libdir ddspulse)" \
    "$work/pc_consumer"
