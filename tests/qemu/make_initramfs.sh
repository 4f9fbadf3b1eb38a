#!/usr/bin/env bash
# Packs the emulated PC's initramfs: a static busybox, the statically linked demo with the
# port-I/O driver, the guest's test programs, /init, and one unprivileged user.
# Usage: make_initramfs.sh GUEST_PROGRAM_DIR OUTPUT
set -euo pipefail
programs=$1
output=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

chmod 0755 "$root"
mkdir -p "$root"/{bin,etc,proc,dev,tmp}
chmod 1777 "$root/tmp"
cp /bin/busybox "$root/bin/busybox"
install -m 0755 "$here/guest_init.sh" "$root/init"
for program in demo port_probe drop_rawio; do
    install -m 0755 -s "$programs/guest_$program" "$root/bin/$program"
done
printf '%s\n' 'root:x:0:0:root:/:/bin/sh' 'lab:x:1000:1000:lab:/:/bin/sh' >"$root/etc/passwd"
printf '%s\n' 'root:x:0:' 'lab:x:1000:' >"$root/etc/group"

(cd "$root" && find . | LC_ALL=C sort | cpio --quiet -o -H newc -R 0:0) >"$output"
