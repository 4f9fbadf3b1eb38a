#!/usr/bin/env bash
# The Windows build: cross-built with MinGW-w64 and tested under Wine, linked both ways
# (simulator and .def import library); the 32-bit build compiled, linked and inspected.
set -euo pipefail
source "$(dirname "$0")/require.sh"
require_commands cmake ninja x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix \
    x86_64-w64-mingw32-objdump
# The windows presets run the tests with this wine64 (CMAKE_CROSSCOMPILING_EMULATOR).
[[ -x /usr/lib/wine/wine64 ]] || skip "Wine is not installed (apt-get install wine64)"

# The .def route builds demo.exe without building the simulator.
cmake --preset windows-def >/dev/null
if ninja -C build/windows-def -t commands bin/demo.exe | grep -qE -- '-o [^ ]*KXIODRV\.dll( |$)'; then
    echo "FAIL: building demo.exe through driver/KXIODRV.def builds the simulator" >&2
    exit 1
fi

scripts/with-wine.sh bash -c \
    'cmake --workflow --preset windows && cmake --workflow --preset windows-def'

cmake --workflow --preset windows-i686

# The 32-bit stdcall alternatives: the demo and the simulator agree on the import names.
for convention in stdcall stdcall-decorated; do
    build=build/windows-i686-$convention
    cmake --preset windows-i686 -B "$build" -DDDSPULSE_DRIVER_X86_CONVENTION=$convention >/dev/null
    cmake --build "$build" -j4 --target demo kxiodrv
    ctest --test-dir "$build" -R '^windows\.imports\.' --output-on-failure --no-tests=error
done
