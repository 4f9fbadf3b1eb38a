#!/usr/bin/env bash
# The Windows build: cross-built with MinGW-w64 and tested under Wine. 64-bit linked both ways
# (simulator and .def import library); 32-bit for each calling convention of the maker's
# driver, with the unit tests and the demo end to end under 32-bit Wine.
set -euo pipefail
source "$(dirname "$0")/require.sh"
require_commands cmake ninja x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix \
    x86_64-w64-mingw32-objdump pkg-config makensis
# The windows presets run the tests with these (CMAKE_CROSSCOMPILING_EMULATOR).
[[ -x /usr/lib/wine/wine64 ]] || skip "Wine is not installed (apt-get install wine64)"
[[ -x /usr/lib/wine/wine ]] ||
    skip "32-bit Wine is not installed (dpkg --add-architecture i386, apt-get update," \
        "apt-get install wine32:i386)"

# The .def route builds demo.exe without building the simulator.
cmake --preset windows-def >/dev/null
if ninja -C build/windows-def -t commands bin/demo.exe | grep -qE -- '-o [^ ]*KXIODRV\.dll( |$)'; then
    echo "FAIL: building demo.exe through driver/KXIODRV.def builds the simulator" >&2
    exit 1
fi

# Runs one workflow preset with its output in build/windows-logs/PRESET.log; says how it went.
workflow() {
    local preset=$1 log=build/windows-logs/$1.log started=$SECONDS
    if cmake --workflow --preset "$preset" >"$log" 2>&1; then
        echo "30-windows: $preset: $(grep -o '[0-9]*% tests passed.*' "$log")" \
            "($((SECONDS - started)) s)"
    else
        echo "30-windows: $preset FAILED; its log:"
        cat "$log"
        return 1
    fi
}
export -f workflow
mkdir -p build/windows-logs

# The 32-bit presets' emulator, which runs a program again after Wine's own crash at its exit,
# and notes each time here.
bash tests/windows/wine32_emulator_test.sh scripts/wine32-emulator.py
export DDSPULSE_WINE_CRASH_LOG=$PWD/build/windows-logs/wine-crashes.txt
rm -f "$DDSPULSE_WINE_CRASH_LOG"

# Two at a time (their build presets use 3 jobs each), in one Wine prefix.
presets=(windows-i686 windows-i686-stdcall windows-i686-stdcall-decorated windows windows-def)
printf '%s\n' "${presets[@]}" |
    scripts/with-wine.sh xargs -P 2 -I '{}' bash -c 'workflow "$1"' workflow '{}'
if [[ -s $DDSPULSE_WINE_CRASH_LOG ]]; then
    echo "30-windows: 32-bit Wine crashed $(wc -l <"$DDSPULSE_WINE_CRASH_LOG") time(s) as a" \
        "program ended; each was run again and passed:"
    cat "$DDSPULSE_WINE_CRASH_LOG"
fi
