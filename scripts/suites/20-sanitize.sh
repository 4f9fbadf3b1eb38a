#!/usr/bin/env bash
# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
source "$(dirname "$0")/require.sh"
require_commands cmake ninja c++
echo 'int main() { return 0; }' |
    c++ -x c++ -fsanitize=address,undefined,float-cast-overflow -o /dev/null - 2>/dev/null ||
    skip "the compiler's sanitizer runtimes are not installed"
cmake --preset sanitize
require_gtest_in build/sanitize
cmake --build --preset sanitize
ctest --preset sanitize
