#!/usr/bin/env bash
# Runs a command (e.g. ctest --preset windows) with a fresh, headless Wine prefix of its own.
#
# The prefix is made in a temporary folder and removed afterwards. Its wineserver is started
# first, persistent, and booted once, so that no Wine service is started by a test and holds
# on to the test runner's output pipe.
# Usage: scripts/with-wine.sh COMMAND [ARGUMENT...]
set -euo pipefail

wine_dir=${WINE_DIR:-/usr/lib/wine}
export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/ddspulse-wine.XXXXXX")
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d"
export WINEARCH=win64
export DISPLAY=

finish() {
    "$wine_dir/wineserver" -k 2>/dev/null || true
    "$wine_dir/wineserver" -w 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap finish EXIT

"$wine_dir/wineserver" -p
"$wine_dir/wine64" wineboot -i </dev/null >"$WINEPREFIX/wineboot.log" 2>&1
"$@"
