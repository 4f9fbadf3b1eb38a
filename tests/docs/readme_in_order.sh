#!/usr/bin/env bash
# The README read top to bottom: every shell block (```sh) after the Quick start runs, in the
# README's order, in one shell, in a fresh copy of the repository's tracked files, as a new user
# would type them after the Quick start. The builds of the Quick start and of "Building everything"
# are not made again: the copy's build/default is the default build given here (the one
# they make). HOME is a scratch folder, so that ~ in a command is too; the simulator answers for the
# board.
#
# A shell block that cannot run on a test machine (root, the real board, a Windows build, a
# long benchmark) says so on its first line, which the reader sees too:
#     # not run by the README test: WHY
# and is skipped, as are those two sections' blocks and blocks for another shell (```bat,
# ```powershell); the test counts the skipped blocks and says why each was. A ```bash, ```shell,
# ```zsh or ```console block is refused: it would be neither run nor counted.
# Usage: readme_in_order.sh SOURCE_DIR DEFAULT_BUILD_DIR
set -euo pipefail

source_dir=$(realpath "$1")
default_build=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$source_dir/tests/support/case_helpers.sh"

readme=$source_dir/README.md
[[ -x $default_build/tools/load/ddspulse-load ]] ||
    fail "$default_build holds no ddspulse-load: build the default preset first"

# The copy: the tracked files as they are in the working tree (outside a git checkout, all but
# build/), no build, no .git.
clone=$work/ddspulse
mkdir -p "$clone" "$work/home"
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z | tar --null -T - --ignore-failed-read -cf - 2>/dev/null)
else
    tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - .
fi | tar -C "$clone" -xf -
mkdir -p "$clone/build"
ln -s "$default_build" "$clone/build/default"

# Splits the README into blocks: blocks/N.sh with N its first line, and a list of them with
# their fate (run, or skipped and why).
mkdir "$work/blocks"
awk -v dir="$work/blocks" '
    /^## / && in_block == 0 { quick = ($0 == "## Quick start" || $0 == "## Building everything") }
    /^```/ {
        if (in_block) {
            in_block = 0
            close(file)
            if (fate == "run" && first ~ /^# not run by the README test: /) {
                fate = "skipped: " substr(first, length("# not run by the README test: ") + 1)
            }
            if (fate != "") print start "\t" fate
            next
        }
        in_block = 1; start = NR + 1; first = ""; lines = 0
        lang = substr($0, 4)
        if (lang == "sh") fate = quick ? "skipped: the Quick start or the default build, which this test reuses" : "run"
        else if (lang == "bat" || lang == "powershell" || lang == "cmd") fate = "skipped: a " lang " block, for Windows"
        else if (lang ~ /^(bash|shell|zsh|console|shell-session)$/) fate = "refused: " lang
        else fate = ""
        file = dir "/" start ".sh"
        next
    }
    in_block {
        if (fate != "") print > file
        if (lines++ == 0) first = $0
    }
' "$readme" >"$work/blocks.txt"

# A build tree a block uses (build/NAME) is one that a block before it makes (--preset NAME),
# the Quick start's included: a new user has it by then.
made=" "
while IFS=$'\t' read -r line fate; do
    [[ $fate != refused:* ]] ||
        fail "README line $line: a \`\`\`${fate#refused: } block is neither run nor skipped: write it as \`\`\`sh"
    for tree in $(grep -oE '(^|[^[:alnum:]_.-])build/[[:alnum:]-]+' "$work/blocks/$line.sh" | sort -u); do
        tree=${tree#*build/}
        [[ $fate != run || $made == *" $tree "* ]] ||
            fail "README line $line uses build/$tree, which no block before it builds (--preset $tree)"
    done
    for tree in $(sed -n 's/.*--preset \([a-z0-9-]*\).*/\1/p' "$work/blocks/$line.sh"); do
        made="$made$tree "
    done
done <"$work/blocks.txt"

# One script of every block to run, each announced, in one shell as a user types them.
script=$work/readme.sh
{
    echo "set -eo pipefail"
    echo "trap 'echo \"README block at line \$block failed (exit status \$?)\" >&2' ERR"
} >"$script"
ran=0
skipped=0
while IFS=$'\t' read -r line fate; do
    if [[ $fate == run ]]; then
        {
            echo "block=$line"
            echo "echo \"=== README line $line\""
            cat "$work/blocks/$line.sh"
        } >>"$script"
        ran=$((ran + 1))
        echo "runs: README line $line: $(head -n 1 "$work/blocks/$line.sh")"
    else
        echo "skipped: README line $line: ${fate#skipped: }"
        skipped=$((skipped + 1))
    fi
done <"$work/blocks.txt"
((ran > 0)) || fail "README.md has no shell block to run"

status=0
(cd "$clone" && env -u KXIODRV_TRACE -u KXIODRV_PORT_BASE -u PYTHONPATH -u LD_LIBRARY_PATH \
    HOME="$work/home" bash "$script") >"$work/out" 2>&1 || status=$?
if ((status != 0)); then
    tail -n 40 "$work/out" >&2
    failed=$(sed -n 's/^README block at line \([0-9]*\) failed.*/\1/p' "$work/out" | tail -n 1)
    [[ -n $failed ]] && { echo "--- the block:" >&2; cat "$work/blocks/$failed.sh" >&2; }
    fail "a README command failed (exit status $status)"
fi
echo "PASS: the README's $ran shell blocks after the Quick start run in order; $skipped skipped, each above with why"
