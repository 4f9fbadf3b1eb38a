# Helpers for suites: a missing tool makes the suite say why and exit 77 (skipped).

skip() {
    echo "SKIPPED: $*" >&2
    exit 77
}

require_commands() {
    local command
    for command in "$@"; do
        command -v "$command" >/dev/null || skip "'$command' is not installed"
    done
}

# After configuring BUILD_DIR: skips unless GoogleTest was found there.
require_gtest_in() {
    grep -q '^DDSPULSE_HAVE_GTEST:INTERNAL=ON' "$1/CMakeCache.txt" ||
        skip "GoogleTest is not installed (apt-get install googletest libgtest-dev)"
}
