#!/usr/bin/env bash
# The README's install of the port-I/O driver over the simulator in an installed tree: the
# driver that ends up there is the port-I/O one, even when the simulator's installed copy has
# the same time as the new driver (both built within one second).
# Usage: install_over_simulator.sh BUILD_DIR PORTIO_LIBRARY LIBDIR
set -euo pipefail
build=$1
portio=$2
libdir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../support/case_helpers.sh"
installed=$work/prefix/$libdir/$(basename "$portio")

cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmp -s "$installed" "$portio" && fail "the project installed the port-I/O driver"
touch -r "$portio" "$installed"
cmake --install "$build" --prefix "$work/prefix" --component portio_driver >/dev/null
soname_link=$work/prefix/$libdir/$(readelf -d "$portio" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
for file in "$installed" "$soname_link"; do
    cmp "$file" "$portio" || fail "$file is not the port-I/O driver"
done
echo "PASS: the port-I/O driver replaced the simulator in the installed tree"
