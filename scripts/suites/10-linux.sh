#!/usr/bin/env bash
# The unit and end-to-end tests, built with the machine's compiler.
set -euo pipefail
source "$(dirname "$0")/require.sh"
require_commands cmake ninja make c++
cmake --preset default
require_part build/default "the tests"
cmake --build --preset default
ctest --preset default
# The README's first command on a machine without Ninja.
bash tests/e2e/quick_start_without_ninja.sh "$PWD"
skip_if_left_out build/default
# The README's shell blocks in order, after the Quick start, on a fresh copy with this build,
# which holds every part the README shows.
bash tests/docs/readme_in_order.sh "$PWD" build/default
