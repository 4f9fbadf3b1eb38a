#!/usr/bin/env bash
# Builds and runs the whole test suite: every suite in scripts/suites, in order.
#
# First installs what the suites need (scripts/install-prerequisites.sh: on Debian or Ubuntu,
# as root or with sudo). With --no-install, or where it cannot install, a suite whose tools are
# missing says so and is skipped (exit 77); under CI (CI=true) a skipped suite is a failure.
# Usage: scripts/run-tests.sh [--no-install]
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2

case ${1:-} in
    --no-install | "") ;;
    *) echo "usage: $0 [--no-install]" >&2; exit 2 ;;
esac

run_started=$SECONDS
# How long the whole run takes: measured on a shared 15-core machine, or this machine's last one.
last_run=build/run-tests.seconds
if [[ -s $last_run ]]; then
    echo "=== the last whole run here took about $((($(cat "$last_run") + 59) / 60)) minutes"
else
    echo "=== the suites take 7 to 11 minutes on a shared 15-core machine, longer on fewer" \
        "cores; installing the packages on a fresh machine adds about 2"
fi
scripts/install-prerequisites.sh "$@"

passed=0
failed=()
skipped=()
for suite in scripts/suites/[0-9]*.sh; do
    name=$(basename "$suite" .sh)
    echo "=== suite $name"
    started=$SECONDS
    bash "$suite"
    status=$?
    echo "=== suite $name ended with status $status after $((SECONDS - started)) s"
    if [[ $status == 77 ]]; then
        skipped+=("$name")
    elif [[ $status != 0 ]]; then
        failed+=("$name")
    else
        passed=$((passed + 1))
    fi
done

echo "=== failed: ${failed[*]:-none}; skipped: ${skipped[*]:-none}; $((SECONDS - run_started)) s"
echo "suites: $passed passed, ${#failed[@]} failed, ${#skipped[@]} skipped"
if [[ ${#failed[@]} == 0 && ${#skipped[@]} == 0 ]]; then
    mkdir -p build && echo $((SECONDS - run_started)) >"$last_run"
fi
if [[ ${#failed[@]} -gt 0 ]]; then exit 1; fi
if [[ ${#skipped[@]} -gt 0 && ${CI:-} == true ]]; then
    echo "CI must run every suite" >&2
    exit 1
fi
