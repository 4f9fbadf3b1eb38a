#!/bin/busybox sh
# /init of the emulated PC: runs the test case named on the kernel command line
# (ddspulse_case=NAME), shows its output and exit status on the console, and powers off.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t devtmpfs devtmpfs /dev

# Runs a command; prints its standard output and error, line by line, and its exit status.
run_case() {
    "$@" >/tmp/out 2>/tmp/err
    status=$?
    sed 's/^/ddspulse-guest out: /' /tmp/out
    sed 's/^/ddspulse-guest err: /' /tmp/err
    echo "ddspulse-guest exit: $status"
}

case_name=$(sed -n 's/.*ddspulse_case=\([a-z_]*\).*/\1/p' /proc/cmdline)
echo "ddspulse-guest case: $case_name"
case $case_name in
root) run_case /bin/demo ;;
user) run_case su -s /bin/sh lab -c /bin/demo ;;
no_rawio) run_case /bin/drop_rawio /bin/demo ;;
probe) run_case /bin/port_probe ;;
*) echo "ddspulse-guest unknown case" ;;
esac
echo "ddspulse-guest done"
poweroff -f
