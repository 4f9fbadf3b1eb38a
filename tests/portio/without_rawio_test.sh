#!/usr/bin/env bash
# without_rawio.sh, which every run of the built driver on this machine goes through: it must
# run its command for any user, and the command must hold no CAP_SYS_RAWIO nor be able to gain
# it. As root it is also tried as an unprivileged user and with a program given the capability
# by setcap, from a copy in a folder that user can read.
# Usage: without_rawio_test.sh WITHOUT_RAWIO_SCRIPT
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
install -m 0755 "$script" "$work/without_rawio.sh"
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The value of one field of a saved /proc/PID/status.
field() {  # status_file name
    sed -n "s/^$2:[[:space:]]*//p" "$1"
}

# Runs READER (a program that prints its own /proc/self/status) through without_rawio.sh,
# with the PREFIX command in front, and checks what the reader held.
check() {  # label sets_to_check prefix... -- reader
    local label=$1 sets=$2 prefix=() status=0 set before=$failures
    shift 2
    while [[ $1 != -- ]]; do prefix+=("$1") && shift; done
    shift
    "${prefix[@]}" "$work/without_rawio.sh" "$@" /proc/self/status >"$work/status" \
        2>"$work/err" || status=$?
    if [[ $status != 0 ]]; then
        fail "$label: exit status $status: $(cat "$work/err")"
        return
    fi
    [[ $(field "$work/status" NoNewPrivs) == 1 ]] || fail "$label: no_new_privs is not set"
    for set in $sets; do
        local value
        value=$(field "$work/status" "$set")
        [[ -n $value ]] || { fail "$label: no $set in the status" && continue; }
        ((((16#$value >> 17) & 1) == 0)) || fail "$label: CAP_SYS_RAWIO in $set ($value)"
    done
    [[ $failures != "$before" ]] || echo "PASS: $label"
}

held='CapPrm CapEff CapAmb'
if [[ $(id -u) != 0 ]]; then
    check "as $(id -un)" "$held" env -- cat
else
    check "as root" "$held CapInh CapBnd" env -- cat
    as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    check "as an unprivileged user" "$held" "${as_nobody[@]}" -- cat
    install -m 0755 "$(command -v cat)" "$work/cat_with_rawio"
    if command -v setcap >/dev/null && setcap cap_sys_rawio+ep "$work/cat_with_rawio" 2>/dev/null; then
        check "as an unprivileged user, a program with cap_sys_rawio+ep" "$held" \
            "${as_nobody[@]}" -- "$work/cat_with_rawio"
    else
        echo "note: cannot give a program a file capability here (setcap from libcap2-bin, and" \
            "a file system that keeps it); that case is not tried"
    fi
fi
[[ $failures == 0 ]]
