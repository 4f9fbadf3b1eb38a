#!/usr/bin/env bash
# The Debian packages as lintian and a reader of their descriptions see them, with nothing
# installed: lintian finds no error and no warning (overrides each say why, in
# cmake/debian/*.lintian-overrides); every package has a synopsis of its own and a long
# description; every program in /usr/bin has a man page in the same package, which man -l
# formats without a warning; a package's systemd units are installed off, no maintainer script
# enabling or starting one.
# Usage: lintian_clean.sh DEB_DIR
set -euo pipefail

deb_dir=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../support/case_helpers.sh"

debs=("$deb_dir"/*.deb)
[[ -e ${debs[0]} ]] || fail "no package in $deb_dir"

lintian --fail-on error,warning --info "${debs[@]}" >"$work/lintian.txt" 2>&1 || {
    cat "$work/lintian.txt"
    fail "lintian finds errors or warnings in the packages"
}
echo "PASS: lintian finds no error and no warning in ${#debs[@]} packages"

for deb in "${debs[@]}"; do
    dpkg-deb -f "$deb" Description | head -n 1
done | sort | uniq -d >"$work/shared"
[[ ! -s $work/shared ]] || fail "packages share the synopsis: $(cat "$work/shared")"
for deb in "${debs[@]}"; do
    (($(dpkg-deb -f "$deb" Description | wc -l) >= 3)) ||
        fail "$(basename "$deb") has no long description"
done
echo "PASS: every package has a synopsis of its own and a long description"

pages=0
for deb in "${debs[@]}"; do
    root=$work/$(basename "$deb" .deb)
    dpkg-deb -x "$deb" "$root"
    [[ -d $root/usr/bin ]] || continue
    for program in "$root"/usr/bin/*; do
        name=$(basename "$program")
        page=$root/usr/share/man/man1/$name.1.gz
        [[ -f $page ]] || fail "$name in $(basename "$deb") has no man page"
        LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" \
            >/dev/null 2>"$work/man.err" || fail "man -l $name.1.gz fails: $(cat "$work/man.err")"
        [[ ! -s $work/man.err ]] || fail "man -l $name.1.gz warns: $(cat "$work/man.err")"
        lexgrog "$page" | grep -q ": \"$name - " || fail "$name.1.gz has no NAME line for $name"
        man -l "$page" | grep -q . || fail "man -l $name.1.gz shows nothing"
        pages=$((pages + 1))
    done
done
((pages > 0)) || fail "no package has a program in /usr/bin"
echo "PASS: the $pages programs in /usr/bin each have a man page that man -l shows without a warning"

units=0
for deb in "${debs[@]}"; do
    root=$work/$(basename "$deb" .deb)
    compgen -G "$root/lib/systemd/system/*.service" >/dev/null || continue
    units=$((units + 1))
    dpkg-deb -e "$deb" "$root/DEBIAN"
    ! grep -rEn --include='*inst' --include='*rm' 'systemctl|deb-systemd-(helper|invoke)' \
        "$root/DEBIAN" || fail "$(basename "$deb") enables or starts its systemd unit when installed"
done
echo "PASS: the $units packages with a systemd unit leave it off when installed"
