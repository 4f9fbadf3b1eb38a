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

# After configuring BUILD_DIR: skips unless PART is part of that build. The configure lists each
# part it left out, with the packages it needs, in BUILD_DIR/left-out.txt.
require_part() {  # BUILD_DIR PART
    local line
    [[ -e $1/left-out.txt ]] || skip "$1 is not configured"
    while IFS= read -r line; do
        [[ $line == "$2: "* ]] && skip "$1 leaves out $line"
    done <"$1/left-out.txt"
    return 0
}

# At a suite's end, once what was built has passed: a skip when the build left anything out.
skip_if_left_out() {  # BUILD_DIR
    [[ -s $1/left-out.txt ]] || return 0
    skip "$1 leaves out $(paste -sd ';' "$1/left-out.txt")"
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
