#!/usr/bin/env bash
# Builds and runs the whole test suite: every suite in scripts/suites, in order.
#
# A suite whose tools are missing on this machine says so and is skipped (exit 77);
# under CI (CI=true) a skipped suite is a failure.
set -uo pipefail
cd "$(dirname "$0")/.."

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

echo "=== failed: ${failed[*]:-none}; skipped: ${skipped[*]:-none}"
echo "suites: $passed passed, ${#failed[@]} failed, ${#skipped[@]} skipped"
if [[ ${#failed[@]} -gt 0 ]]; then exit 1; fi
if [[ ${#skipped[@]} -gt 0 && ${CI:-} == true ]]; then
    echo "CI must run every suite" >&2
    exit 1
fi
