#!/usr/bin/env bash
# Copies into the guest's root, at the same paths, what `cmake --install` of a build tree
# reads: its install scripts and cache, and every file those scripts name.
# Usage: copy_build_tree.sh ROOT BUILD_TREE
set -euo pipefail
root=$1
build=$(cd "$2" && pwd)

{
    echo "$build/CMakeCache.txt"
    find "$build" -name cmake_install.cmake
    find "$build" -name cmake_install.cmake -exec grep -ho '"/[^"$]*"' {} + | tr -d '"'
} | sort -u | while read -r file; do
    if [[ -f $file ]]; then cp -P --parents "$file" "$root"; fi
done
