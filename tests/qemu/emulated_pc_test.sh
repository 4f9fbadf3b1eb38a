#!/usr/bin/env bash
# The port-I/O driver end to end, in an emulated PC: boots one guest per case, all at once,
# and checks each guest's console and the writes that reached the board's ports.
# Usage: emulated_pc_test.sh GUEST_PROGRAM_DIR KERNEL GOLDEN_TRACE WORK_DIR BUILD_TREE
# BUILD_TREE is a build of the demo and both drivers, whose demo follows the driver's advice.
#
# Every port access happens inside the guest; nothing here touches the host's ports.
set -uo pipefail
programs=$1
kernel=$2
golden=$3
work=$4
build=$(cd "$5" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
cases=(root user no_rawio probe advice setcap_build_tree installed)
# The cases that boot with the build tree and what installing it takes.
install_cases=" advice setcap_build_tree installed "

rm -rf "$work"
mkdir -p "$work"
pack_initramfs() {  # NAME [BUILD_TREE]
    "$here/make_initramfs.sh" "$programs" "$work/$1.cpio" "${@:2}" || {
        echo "FAIL: emulated PC: could not pack $1.cpio" >&2
        exit 1
    }
}
pack_initramfs initramfs
pack_initramfs initramfs-advice "$build"
for case_name in "${cases[@]}"; do
    if [[ $install_cases == *" $case_name "* ]]; then
        "$here/boot_guest.sh" "$kernel" "$work/initramfs-advice.cpio" "$case_name" \
            "$work/$case_name" 512 &
    else
        "$here/boot_guest.sh" "$kernel" "$work/initramfs.cpio" "$case_name" "$work/$case_name" &
    fi
done
wait

# The guest's lines of one kind ("out", "err" or "exit") for a case, prefix removed.
guest_lines() {
    sed -n "s/^ddspulse-guest $2: //p" "$work/$1/console.log" | tr -d '\r'
}

# The writes to the board's eight ports, in order, as "PORT VALUE SIZE" in plain hex.
board_writes() {
    sed -n 's/.* addr \(0x34[0-7]\) value \(0x[0-9a-f]*\) size \([0-9]*\) .*/\1 \2 \3/p' \
        "$work/$1/trace.log" | while read -r port value size; do
        printf '0x%x 0x%x %d\n' "$port" "$value" "$size"
    done
}

# The golden trace's writes in the same form; each was one byte.
golden_writes() {
    sed -n 's/^kx_outp \(0x[0-9a-f]*\) \(0x[0-9a-f]*\) -> 0$/\1 \2/p' "$golden" |
        while read -r port value; do printf '0x%x 0x%x 1\n' "$port" "$value"; done
}

failures=()
fail() {
    failures+=("$1: $2")
}

expect_lines() {  # case kind expected...
    local got expected
    got=$(guest_lines "$1" "$2")
    expected=$(printf '%s\n' "${@:3}")
    [[ $got == "$expected" ]] || fail "$1" "$2 was '$got', expected '$expected'"
}

check_finished() {
    grep -q '^ddspulse-guest done' "$work/$1/console.log" 2>/dev/null ||
        fail "$1" "the guest did not finish; see $work/$1/console.log and qemu.out"
}

# The board received the demo's 71 writes, those of the golden trace, and nothing else.
expect_golden_writes() {
    local expected
    expected=$(golden_writes)
    [[ $(wc -l <<<"$expected") == 71 ]] || fail "$1" "the golden trace does not hold 71 writes"
    diff -u <(echo "$expected") <(board_writes "$1") >"$work/$1/writes.diff" ||
        fail "$1" "the board's writes differ from the golden trace; see $work/$1/writes.diff"
}

check_root() {
    expect_lines root out "status: 167"  # port 0x340's readback byte, 0xa7
    expect_lines root err
    expect_lines root exit 0
    expect_golden_writes root
}

# The unprivileged user's first run is refused with advice; once an administrator has run the
# advice's commands as printed, the user's run of the program it names drives the board.
check_advice() {
    expect_lines advice out "status: -1" "status: 167"
    expect_lines advice exit 255 0
    local err steps
    err=$(guest_lines advice err)
    [[ $err == "KXIODRV port I/O: no permission for the board's I/O ports 0x340-0x347: "* ]] ||
        fail advice "the first run did not say that permission is missing: '$err'"
    steps=$(guest_lines advice step)
    [[ $steps == *"sudo cmake --install $build "*"sudo setcap cap_sys_rawio+ep "* ]] ||
        fail advice "the advice gave no install of this build and no setcap to follow: '$err'"
    [[ -z $(guest_lines advice "step failed") ]] ||
        fail advice "a command of the advice failed: $(guest_lines advice "step failed")" \
            "$(guest_lines advice "step output")"
    expect_golden_writes advice
}

check_installed() {
    expect_lines installed out "status: -1"
    expect_lines installed exit 255
    expect_lines installed "step failed"
    expect_lines installed err "KXIODRV port I/O: no permission for the board's I/O ports 0x340-0x347: run the program as root, or give it CAP_SYS_RAWIO with: setcap cap_sys_rawio+ep /usr/local/bin/ddspulse-demo"
    [[ -z $(board_writes installed) ]] || fail installed "a write reached the board"
}

# The simulator, silently: what the advice must never lead to.
check_setcap_build_tree() {
    expect_lines setcap_build_tree out "status: 0"
    expect_lines setcap_build_tree err
    expect_lines setcap_build_tree exit 0
    [[ -z $(board_writes setcap_build_tree) ]] ||
        fail setcap_build_tree "a write reached the board: the loader kept the port-I/O driver"
}

# Without CAP_SYS_RAWIO, as an unprivileged user or as root without it.
check_no_privilege() {
    expect_lines "$1" out "status: -1"  # the status read is refused too
    expect_lines "$1" exit 255          # CloseMorvix's -1: never opened
    local err
    err=$(guest_lines "$1" err)
    [[ $(grep -c . <<<"$err") == 1 ]] || fail "$1" "expected one line on standard error: '$err'"
    [[ $err == *"no permission for the board's I/O ports 0x340-0x347"*"root"*"setcap cap_sys_rawio+ep /bin/demo" ]] ||
        fail "$1" "message does not say what is missing and how to grant it: '$err'"
    [[ -z $(board_writes "$1") ]] || fail "$1" "a write reached the board: $(board_writes "$1" | head -n 1)"
}

check_probe() {
    expect_lines probe out \
        "kx_outp 0x340 0x11 before InitMorvix -> -1" \
        "kx_inp 0x340 before InitMorvix -> -1" \
        "InitMorvix -> 0" \
        "kx_outp 0x33f 0x22 -> -2" \
        "kx_outp 0x348 0x33 -> -2" \
        "kx_inp 0x348 -> -2" \
        "kx_outp 0x340 0x66 from another thread -> -7" \
        "child: kx_outp 0x346 0x45 before its InitMorvix -> -1" \
        "child: InitMorvix -> -8" \
        "child: kx_outp 0x346 0x46 -> -1" \
        "child: CloseMorvix -> -1" \
        "child exit status -> 0" \
        "kx_outp 0x347 0x44 -> 0" \
        "kx_inp 0x347 -> 55" \
        "CloseMorvix -> 0" \
        "kx_outp 0x340 0x55 after CloseMorvix -> -1"
    expect_lines probe exit 0
    local expected_writes='0x347 0x44 1'
    [[ $(board_writes probe) == "$expected_writes" ]] ||
        fail probe "the board's writes were '$(board_writes probe)', expected '$expected_writes'"
    ! grep -qE ' addr 0x(33f|348) ' "$work/probe/trace.log" ||
        fail probe "a write outside the board's ports reached the bus"
}

passed=0
failed=0
for case_name in "${cases[@]}"; do
    before=${#failures[@]}
    check_finished "$case_name"
    if [[ ${#failures[@]} == "$before" ]]; then
        case $case_name in
        root) check_root ;;
        probe) check_probe ;;
        advice) check_advice ;;
        setcap_build_tree) check_setcap_build_tree ;;
        installed) check_installed ;;
        *) check_no_privilege "$case_name" ;;
        esac
    fi
    if [[ ${#failures[@]} == "$before" ]]; then
        echo "PASS: emulated PC, $case_name"
        passed=$((passed + 1))
    else
        echo "FAIL: emulated PC, $case_name"
        failed=$((failed + 1))
    fi
done
if [[ $failed != 0 ]]; then printf '  %s\n' "${failures[@]}" >&2; fi
echo "emulated-pc: $passed passed, $failed failed"
[[ $failed == 0 ]]
