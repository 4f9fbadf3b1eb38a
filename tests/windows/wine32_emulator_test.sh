#!/usr/bin/env bash
# scripts/wine32-emulator.py with a stand-in for Wine: a death by SIGSEGV is run once more and
# noted, with only the second run's output; any other result, a signal or an exit status of
# 139 included, is passed on as it came, after one run.
# Usage: wine32_emulator_test.sh EMULATOR
set -euo pipefail
emulator=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../support/case_helpers.sh"

# The stand-in: on the run numbered in its table it ends as told; each run prints its number.
cat >"$work/wine" <<'STANDIN'
#!/usr/bin/env bash
count=$(( $(cat "$STANDIN_COUNT" 2>/dev/null || echo 0) + 1 ))
echo "$count" >"$STANDIN_COUNT"
printf 'run %s\r\n' "$count"
echo "stderr $count" >&2
ending=$(sed -n "${count}p" "$STANDIN_ENDINGS")
case $ending in
segv) kill -SEGV $$ ;;
abort) kill -ABRT $$ ;;
*) exit "$ending" ;;
esac
STANDIN
chmod +x "$work/wine"

# endings (one a run) | expected status | expected standard output | runs | crash notes
cases=(
    "0|0|run 1|1|0"
    "3|3|run 1|1|0"
    "139|139|run 1|1|0"
    "segv 0|0|run 2|2|1"
    "segv 4|4|run 2|2|1"
    "segv segv|139|run 2|2|1"
    "abort|134|run 1|1|0"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r endings status out runs notes <<<"$entry"
    tr ' ' '\n' <<<"$endings" >"$work/endings"
    rm -f "$work/count" "$work/crashes"
    run_capturing env DDSPULSE_WINE32="$work/wine" STANDIN_COUNT="$work/count" \
        STANDIN_ENDINGS="$work/endings" DDSPULSE_WINE_CRASH_LOG="$work/crashes" \
        "$emulator" program.exe argument
    expect_status "$status"
    printf '%s\r\n' "$out" | cmp - "$work/out" || fail "$endings: standard output $(od -c "$work/out")"
    [[ $(cat "$work/err") == "stderr $runs" ]] || fail "$endings: standard error $(cat "$work/err")"
    [[ $(cat "$work/count") == "$runs" ]] || fail "$endings: $(cat "$work/count") runs, expected $runs"
    [[ $(cat "$work/crashes" 2>/dev/null | wc -l) == "$notes" ]] || fail "$endings: crash notes"
done
echo "PASS: the 32-bit Wine emulator runs again only after Wine's own SIGSEGV"
