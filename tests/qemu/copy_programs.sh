#!/usr/bin/env bash
# Copies dynamically linked programs into the guest's root at their own paths, with every
# shared library that each loads, also at its own path.
# Usage: copy_programs.sh ROOT PROGRAM...
set -euo pipefail
root=$1
shift

for program in "$@"; do
    cp -L --parents "$program" "$root"
    # ldd prints "name => /path (address)" per library, and the loader as "/path (address)".
    ldd "$program" | sed -n 's/.*=> \(\/[^ ]*\) .*/\1/p; s/^[[:space:]]*\(\/[^ ]*\) .*/\1/p' |
        while read -r library; do
            [[ -e $root$library ]] || cp -L --parents "$library" "$root"
        done
done
