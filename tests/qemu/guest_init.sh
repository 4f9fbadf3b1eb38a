#!/bin/busybox sh
# /init of the emulated PC: runs the test case named on the kernel command line
# (ddspulse_case=NAME), shows its output and exit status on the console, and powers off.
/bin/busybox --install -s /bin
export PATH=/bin:/sbin:/usr/bin:/usr/sbin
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

# The build tree's demo with the port-I/O driver through LD_LIBRARY_PATH, as the unprivileged
# user runs it; then every command its advice gives, each as printed, by root; then, as the
# user again and in the same environment, the program the advice gave the capability.
follow_advice() {
    build=$(cat /etc/ddspulse-build-tree)
    user_env="LD_LIBRARY_PATH=$build/portio"
    run_case su -s /bin/sh lab -c "$user_env $build/demo/ddspulse-demo"
    sed -n 's/^  //p' /tmp/err >/tmp/advice
    while read -r command; do
        echo "ddspulse-guest step: $command"
        if ! sh -c "$command" </dev/null >/tmp/step 2>&1; then
            echo "ddspulse-guest step failed: $command"
            sed 's/^/ddspulse-guest step output: /' /tmp/step
        fi
    done </tmp/advice
    program=$(sed -n 's/^sudo setcap cap_sys_rawio+ep //p' /tmp/advice)
    run_case su -s /bin/sh lab -c "$user_env ${program:-no-program-given-the-capability}"
}

# Why the advice installs: a capability on the build tree's demo makes the loader ignore
# LD_LIBRARY_PATH, and the demo's RUNPATH then gives it the simulator.
setcap_in_build_tree() {
    build=$(cat /etc/ddspulse-build-tree)
    setcap cap_sys_rawio+ep "$build/demo/ddspulse-demo"
    run_case su -s /bin/sh lab -c "LD_LIBRARY_PATH=$build/portio $build/demo/ddspulse-demo"
}

# Installed over the simulator where the loader's cache finds it, but not yet given the
# capability: the advice is the installed program's own setcap.
installed_without_capability() {
    build=$(cat /etc/ddspulse-build-tree)
    cmake --install "$build" --prefix /usr/local >/dev/null &&
        cmake --install "$build" --prefix /usr/local --component portio_driver >/dev/null &&
        ldconfig || echo "ddspulse-guest step failed: install"
    run_case su -s /bin/sh lab -c /usr/local/bin/ddspulse-demo
}

case_name=$(sed -n 's/.*ddspulse_case=\([a-z_]*\).*/\1/p' /proc/cmdline)
echo "ddspulse-guest case: $case_name"
case $case_name in
root) run_case /bin/demo ;;
user) run_case su -s /bin/sh lab -c /bin/demo ;;
no_rawio) run_case /bin/drop_rawio /bin/demo ;;
probe) run_case /bin/port_probe ;;
advice) follow_advice ;;
setcap_build_tree) setcap_in_build_tree ;;
installed) installed_without_capability ;;
*) echo "ddspulse-guest unknown case" ;;
esac
echo "ddspulse-guest done"
poweroff -f
