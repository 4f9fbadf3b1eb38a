#!/usr/bin/env bash
# The unit and end-to-end tests, built with the machine's compiler.
set -euo pipefail
source "$(dirname "$0")/require.sh"
require_commands cmake ninja c++
cmake --preset default
require_gtest_in build/default
cmake --build --preset default
ctest --preset default
