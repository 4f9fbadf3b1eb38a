#!/usr/bin/env bash
# The first Quick start command, `cmake --workflow --preset demo`, on a machine without Ninja:
# run in a copy of the source tree with every command on PATH but ninja, it must build and run
# the demo with CMake's default generator.
# Usage: quick_start_without_ninja.sh SOURCE_DIR
set -euo pipefail

source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../support/case_helpers.sh"

# A PATH with links to every command on the current one, ninja left out.
mkdir "$work/bin"
IFS=: read -ra path_dirs <<<"$PATH"
for dir in "${path_dirs[@]}"; do
    for command in "$dir"/*; do
        name=$(basename "$command")
        [[ -x $command && ! -d $command && $name != ninja* && ! -e $work/bin/$name ]] &&
            ln -s "$command" "$work/bin/$name"
    done
done
PATH=$work/bin command -v ninja >/dev/null && fail "ninja is still on the PATH"

mkdir "$work/src"
tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/src" -xf -
(cd "$work/src" && run_capturing env -u CMAKE_GENERATOR PATH="$work/bin" \
    cmake --workflow --preset demo)
[[ $(cat "$work/status") == 0 ]] || fail "the demo workflow failed: $(cat "$work/out" "$work/err")"
[[ $(grep -c '^status: 0$' "$work/out") == 1 ]] ||
    fail "the demo did not print 'status: 0': $(cat "$work/out")"
echo "PASS: the demo workflow builds and runs without Ninja"
