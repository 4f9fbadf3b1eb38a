# shellcheck shell=bash disable=SC2154 # $work is the sourcing script's
# The README's C example, once built: runs it against the simulator and checks its output and the
# bytes it wrote. Sourced after $work (a scratch folder) and fail are set.
check_consumer() {
    local how=$1
    shift
    KXIODRV_TRACE="$work/trace.txt" "$@" >"$work/out" || fail "$how: the program failed"
    printf 'status: 0\n' | cmp - "$work/out" || fail "$how: wrong output"
    grep '^kx_outp 0x0346 ' "$work/trace.txt" | cut -d' ' -f3 | tr '\n' ' ' >"$work/data"
    grep '^0x' "$(dirname "${BASH_SOURCE[0]}")/consumer/data_port_bytes.txt" | tr '\n' ' ' |
        cmp - "$work/data" || fail "$how: wrong bytes on the bus"
    echo "PASS: $how builds and runs the C example"
}
