#!/usr/bin/env bash
# Installs what the test suites need: every package listed in .ci/packages/*.txt (one a line,
# '#' starts a comment), with the i386 architecture added first where a package needs it, and
# then the files that .ci/prepare/*.sh fetch (the emulated PC's guest kernel).
#
# Works on Debian and Ubuntu as root or with sudo. Where it cannot install, or with
# --no-install, it only names each package that is missing: the suites that need one skip.
# Exits 0 when nothing is missing in the end, 1 otherwise.
# Usage: scripts/install-prerequisites.sh [--no-install]
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2

install=yes
case ${1:-} in
    --no-install) install=no ;;
    "") ;;
    *) echo "usage: $0 [--no-install]" >&2; exit 2 ;;
esac

say() { echo "prerequisites: $*"; }

listed_packages() {
    sed -e 's/#.*//' -e 's/[[:space:]]//g' .ci/packages/*.txt | grep -v '^$' | sort -u
}

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing_packages() {
    local package
    for package in $(listed_packages); do
        installed "$package" || echo "$package"
    done
}

# Sets reason to why packages cannot be installed here (empty when they can), and as_root to
# the command that runs apt as root.
check_installable() {
    local id=""
    reason=""
    as_root=()
    # shellcheck disable=SC1091
    [[ -r /etc/os-release ]] && id=$(. /etc/os-release && echo "${ID:-} ${ID_LIKE:-}")
    if [[ ! $id =~ (debian|ubuntu) ]] || ! command -v apt-get >/dev/null; then
        reason="this is not Debian or Ubuntu"
    elif [[ $(id -u) != 0 ]]; then
        if command -v sudo >/dev/null && { sudo -n true 2>/dev/null || [[ -t 0 ]]; }; then
            as_root=(sudo)
        else
            reason="installing needs root or sudo"
        fi
    fi
}

# Adds each foreign architecture that a listed package names (wine32:i386 on amd64).
add_architectures() {
    local native arch
    native=$(dpkg --print-architecture)
    for arch in $(sed -n 's/.*:\([a-z0-9]*\)$/\1/p' <<<"$1" | sort -u); do
        [[ $arch == "$native" ]] && continue
        dpkg --print-foreign-architectures | grep -qx "$arch" && continue
        if [[ $native == amd64 && $arch == i386 ]]; then
            say "adding the i386 architecture (dpkg --add-architecture i386)"
            "${as_root[@]}" dpkg --add-architecture i386 || return 1
        fi
    done
}

# The packages of $1 that apt can install here; names the others.
available() {
    local package
    for package in $1; do
        if apt-cache show --no-all-versions "$package" >/dev/null 2>&1; then
            echo "$package"
        else
            say "$package is not available for this machine" >&2
        fi
    done
}

install_packages() {
    local wanted=$1 log=build/install-prerequisites.log
    mkdir -p build
    add_architectures "$wanted" || return 1
    say "apt-get update and install; apt's messages go to $log"
    "${as_root[@]}" apt-get update -q >"$log" 2>&1 || { tail -20 "$log"; return 1; }
    wanted=$(available "$wanted")
    [[ -n $wanted ]] || return 1
    # shellcheck disable=SC2086
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends $wanted >>"$log" 2>&1 ||
        { tail -20 "$log"; return 1; }
}

prepare() {
    local step
    for step in .ci/prepare/*.sh; do
        [[ -e $step ]] && { bash "$step" || return 1; }
    done
}

missing=$(missing_packages)
if [[ $install == yes ]]; then
    check_installable
else
    reason="--no-install"
fi

if [[ -n $missing && -z $reason ]]; then
    started=$SECONDS
    say "installing $(wc -w <<<"$missing") packages with apt-get${as_root[*]:+ through sudo}" \
        "(a few minutes on a fresh machine): ${missing//$'\n'/ }"
    install_packages "$missing" || say "the installation failed"
    say "installing took $((SECONDS - started)) s"
    missing=$(missing_packages)
fi
if [[ -z $reason ]]; then
    prepare || say "a preparation step in .ci/prepare failed"
fi

[[ -z $missing ]] && exit 0
say "not installed (${reason:-see above}); the suites that need them skip: ${missing//$'\n'/ }"
exit 1
