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

source "$(dirname "${BASH_SOURCE[0]}")/../support/case_helpers.sh"
source "$(dirname "${BASH_SOURCE[0]}")/check_consumer.sh"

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
