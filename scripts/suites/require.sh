# Helpers for suites, sourced first. The suite then runs from the repository's root, and a
# missing tool makes it say why and exit 77 (skipped).
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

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

# After configuring BUILD_DIR: skips with MESSAGE unless the cache has the internal FLAG set ON.
require_cache_flag() {  # BUILD_DIR FLAG MESSAGE
    grep -q "^$2:INTERNAL=ON" "$1/CMakeCache.txt" || skip "$3"
}

# After configuring BUILD_DIR: skips unless GoogleTest was found there.
require_gtest_in() {  # BUILD_DIR
    require_cache_flag "$1" DDSPULSE_HAVE_GTEST \
        "GoogleTest is not installed (apt-get install googletest libgtest-dev)"
}

# Skips with MESSAGE unless COMPILER, given FLAGS (split on spaces), builds SOURCE into a program.
require_compiles() {  # COMPILER FLAGS SOURCE MESSAGE
    local probe status=0
    probe=$(mktemp -d)
    # shellcheck disable=SC2086
    "$1" -x c++ $2 -o "$probe/probe" - <<<"$3" 2>/dev/null || status=$?
    rm -rf "$probe"
    ((status == 0)) || skip "$4"
}
