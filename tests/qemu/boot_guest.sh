#!/usr/bin/env bash
# Boots the emulated PC once, for one test case, and leaves in OUTDIR its console output
# (console.log) and every write the guest made to the I/O space, in global order (trace.log).
# Usage: boot_guest.sh KERNEL INITRAMFS CASE OUTDIR [MEMORY_MB]
#
# The PC has a capture device at each of the board's ports that the library writes (all but
# 0x345); reading one gives its readback byte. QEMU's exit status says nothing (it is 0 even
# when killed), so the caller judges the run by the console and the trace alone.
set -euo pipefail
kernel=$1
initramfs=$2
case_name=$3
out=$4
memory=${5:-256}
mkdir -p "$out"
rm -f "$out"/console.log "$out"/trace.log "$out"/port-*.bin

# Readback bytes: port 0x340's is what the status line must show; the others differ from it.
declare -A readback=([0x340]=0xa7 [0x341]=0x31 [0x342]=0x32 [0x343]=0x33 [0x344]=0x34
    [0x346]=0x36 [0x347]=0x37)
ports=()
for port in 0x340 0x341 0x342 0x343 0x344 0x346 0x347; do
    ports+=(-chardev "file,id=p$port,path=$out/port-$port.bin"
        -device "isa-debugcon,iobase=$port,chardev=p$port,readback=${readback[$port]}")
done

# Software emulation: a KVM guest is far slower on these machines.
timeout 60 qemu-system-x86_64 -accel tcg -m "$memory" -nodefaults -no-reboot -display none \
    -kernel "$kernel" -initrd "$initramfs" \
    -append "console=ttyS0 panic=-1 quiet ddspulse_case=$case_name" \
    -chardev "file,id=console,path=$out/console.log" -serial chardev:console \
    "${ports[@]}" \
    -trace memory_region_ops_write -D "$out/trace.log" </dev/null >"$out/qemu.out" 2>&1 || true
