# Shared checks for the shell test cases. Source it after setting $work to a scratch directory;
# run_capturing leaves out, err and status there for the expect_ functions to read.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs a command and keeps its standard output, standard error and exit status.
run_capturing() {
    local status=0
    "$@" >"$work/out" 2>"$work/err" || status=$?
    echo "$status" >"$work/status"
}

expect_status() {
    [[ $(cat "$work/status") == "$1" ]] || fail "exit status $(cat "$work/status"), expected $1"
}

expect_no_stderr() {
    [[ ! -s $work/err ]] || fail "unexpected standard error: $(cat "$work/err")"
}

# Standard error holds one line, and it starts with the given text (any line if none is given).
expect_one_error_line() {
    [[ $(wc -l <"$work/err") == 1 ]] || fail "expected one line on standard error: $(cat "$work/err")"
    [[ $(cat "$work/err") == "${1-}"* ]] || fail "standard error was '$(cat "$work/err")', expected '${1-}...'"
}

# Standard output is exactly the given lines.
expect_out() {
    printf '%s\n' "$@" >"$work/expected_out"
    diff -u "$work/expected_out" "$work/out" >&2 || fail "unexpected standard output"
}
