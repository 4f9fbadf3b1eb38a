#!/usr/bin/env bash
# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
source "$(dirname "$0")/require.sh"
require_commands cmake ninja c++
require_compiles c++ -fsanitize=address,undefined,float-cast-overflow 'int main() { return 0; }' \
    "the compiler's sanitizer runtimes are not installed"
cmake --preset sanitize
require_part build/sanitize "the tests"
cmake --build --preset sanitize
ctest --preset sanitize
skip_if_left_out build/sanitize
