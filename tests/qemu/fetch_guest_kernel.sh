#!/usr/bin/env bash
# Puts Debian's cloud kernel for the emulated PC in build/qemu-kernel/vmlinuz, unless it is
# there already. The kernel package is downloaded, not installed: only its vmlinuz is unpacked.
# Prints the kernel's path.
set -euo pipefail
cd "$(dirname "$0")/../.."

cache=build/qemu-kernel
if [[ -s $cache/vmlinuz ]]; then
    echo "$PWD/$cache/vmlinuz"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One package's .deb into $work.
get() {
    (cd "$work" && apt-get download -q -o APT::Sandbox::User=root "$1" >/dev/null)
}

# apt-get download, retried once after refreshing the package lists.
download() {
    get "$1" || { apt-get update -q >/dev/null && get "$1"; }
}

# The metapackage names the current kernel package in its dependencies.
download linux-image-cloud-amd64
meta=$(ls "$work"/linux-image-cloud-amd64_*.deb)
package=$(dpkg-deb -f "$meta" Depends | grep -o 'linux-image-[^ ,(]*-cloud-amd64' | head -n 1)
[[ -n $package ]] || { echo "no kernel package named by $(basename "$meta")" >&2; exit 1; }
download "$package"

dpkg-deb --fsys-tarfile "$work/${package}"_*.deb | tar -x -C "$work" --wildcards './boot/vmlinuz-*'
mkdir -p "$cache"
cp "$work"/boot/vmlinuz-* "$cache/vmlinuz.partial"
echo "$package" >"$cache/package"
mv "$cache/vmlinuz.partial" "$cache/vmlinuz"
echo "$PWD/$cache/vmlinuz"
