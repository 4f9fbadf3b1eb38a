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

# Every installed C header, alone, in strict C89 and C99: lab programs are built with either.
headers=("$work"/prefix/include/ddspulse/*.h)
for header in "${headers[@]}"; do
    [[ -f $header ]] || fail "no $header installed"
    for standard in c89 c99; do
        printf '#include "%s"\n' "${header#"$work/prefix/include/"}" >"$work/one_header.c"
        "$cc" -std=$standard -pedantic-errors -Wall -Wextra -Werror -fsyntax-only \
            -I"$work/prefix/include" "$work/one_header.c" ||
            fail "${header##*/} is not clean $standard"
    done
done

cmake -S "$consumer" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$work/build" >/dev/null
check_consumer "the installed CMake package" "$work/build/consumer"

# The decoder through the CMake package: the same listing of the golden trace as the tool's.
if [[ -f $work/prefix/include/ddspulse/decoder.h ]]; then
    golden=$consumer/../../golden/demo_trace.txt
    cmake -S "$consumer/../decoder_consumer" -B "$work/decoder_build" -G Ninja \
        -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" \
        -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
    cmake --build "$work/decoder_build" >/dev/null
    decoder_library=$(find "$work/prefix" -name 'libddspulse_decoder.so.1' | head -n 1)
    LD_LIBRARY_PATH=${decoder_library%/*} \
        "$work/decoder_build/decoder_consumer" "$golden" >"$work/decoded.txt" ||
        fail "the installed decoder did not decode $golden"
    "$build/tools/inspect/ddspulse-inspect" --clock-mhz 100 "$golden" >"$work/inspected.txt"
    cmp "$work/decoded.txt" "$work/inspected.txt" ||
        fail "the installed decoder's listing differs from ddspulse-inspect's"
    echo "PASS: the installed decoder gives ddspulse-inspect's listing"
fi

pc_file=$(find "$work/prefix" -name ddspulse.pc)
[[ -n $pc_file ]] || fail "no ddspulse.pc installed"
export PKG_CONFIG_PATH=${pc_file%/*}
# shellcheck disable=SC2046,SC2086 # pkg-config's output is a list of words
"$cc" $cflags $(pkg-config --cflags ddspulse) "$work/readme_example.c" \
    $(pkg-config --libs ddspulse) $ldflags -o "$work/pc_consumer"
check_consumer "pkg-config" env LD_LIBRARY_PATH="$(pkg-config --variable=libdir ddspulse)" \
    "$work/pc_consumer"
