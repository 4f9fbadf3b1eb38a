#!/usr/bin/env bash
# Packs the emulated PC's initramfs: a static busybox, the statically linked demo with the
# port-I/O driver, the guest's test programs, /init, and one unprivileged user. With a build
# tree, also what following the driver's advice needs: that tree (as `cmake --install` reads
# it, at its own path), the dynamically linked programs cmake, setcap and ldconfig, the
# loader's configuration, and a sudo for root alone.
# Usage: make_initramfs.sh GUEST_PROGRAM_DIR OUTPUT [BUILD_TREE]
set -euo pipefail
programs=$1
output=$2
build=${3:-}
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

if [[ -n $build ]]; then
    build=$(cd "$build" && pwd)
    "$here/copy_build_tree.sh" "$root" "$build"
    cmake=$(command -v cmake)
    setcap=$(command -v setcap)
    "$here/copy_programs.sh" "$root" "$cmake" "$setcap" "$build/demo/ddspulse-demo"
    cp -L --parents "$(command -v ldconfig)" "$root"
    # cmake needs to find its own modules folder; installing uses none of it.
    cmake_root=$(cmake --system-information 2>/dev/null | sed -n 's/^CMAKE_ROOT "\(.*\)"$/\1/p')
    cp --parents "$cmake_root/Modules/CMake.cmake" "$root"
    mkdir -p "$root/etc/ld.so.conf.d"
    echo 'include /etc/ld.so.conf.d/*.conf' >"$root/etc/ld.so.conf"
    cp /etc/ld.so.conf.d/libc.conf /etc/ld.so.conf.d/"$(gcc -dumpmachine)".conf \
        "$root/etc/ld.so.conf.d/"
    mkdir -p "$root/usr/local/bin" "$root/usr/local/lib"
    install -m 0755 "$here/guest_sudo.sh" "$root/bin/sudo"
    echo "$build" >"$root/etc/ddspulse-build-tree"
fi

(cd "$root" && find . | LC_ALL=C sort | cpio --quiet -o -H newc -R 0:0) >"$output"
