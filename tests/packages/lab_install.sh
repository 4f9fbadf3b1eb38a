#!/usr/bin/env bash
# The Debian packages as a lab uses them, on this machine (as root): installed with apt, the
# Python package first with only what it depends on (it runs no tool), their dependencies seen
# to be complete, each program's man page found by man, the README's C example built against
# the installed files with CMake and with pkg-config, the installed ddspulse-demo against the
# installed simulator, the trace read by ddspulse-inspect, the example program loaded by
# ddspulse-load and by the system's Python, the port-I/O driver put in the simulator's place
# and taken out again (no program runs with it that could reach the ports), and then every
# package removed, leaving no file behind.
# Usage: lab_install.sh DEB_DIR SOURCE_DIR
set -euo pipefail

deb_dir=$(realpath "$1")
source_dir=$(realpath "$2")
golden=$source_dir/tests/golden/demo_trace.txt
work=$(mktemp -d)
libdir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)

source "$source_dir/tests/support/case_helpers.sh"
source "$source_dir/tests/install/check_consumer.sh"

runtime=libddspulse1
portio=ddspulse-portio-driver
others=(libddspulse-dev ddspulse-tools python3-ddspulse)
packages=("$runtime" "$portio" "${others[@]}")

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

purge_all() {
    local package present=()
    for package in "${packages[@]}"; do
        installed "$package" && present+=("$package")
    done
    ((${#present[@]} == 0)) || apt-get purge -y -q "${present[@]}" >"$work/purge.log" 2>&1
}
trap 'purge_all || true; rm -rf "$work"' EXIT

deb_of() {
    local file
    file=$(ls "$deb_dir/$1"_*.deb 2>/dev/null) || fail "no package $1 in $deb_dir"
    echo "$file"
}

apt_install() {
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@" \
        >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install $*"; }
}

# The installed demo and its trace, with no other setting of the simulator.
run_demo() {
    run_capturing env -u KXIODRV_FAIL_AT -u KXIODRV_FAIL_VALUE -u KXIODRV_FAIL_STICKY \
        -u KXIODRV_STATUS -u KXIODRV_OPEN_RESULT -u KXIODRV_CLOSE_RESULT -u LD_LIBRARY_PATH \
        KXIODRV_TRACE="$work/demo_trace.txt" /usr/bin/ddspulse-demo
}

expect_golden_demo() {
    run_demo
    expect_status 0
    expect_out "status: 0"
    cmp "$golden" "$work/demo_trace.txt" || fail "$1: the installed demo's trace is not the golden one"
    echo "PASS: $1: the installed demo writes the golden trace"
}

# The package that owns a file, by its path or by the same path across the merged /usr.
owner() {
    local path
    path=$(realpath -s -m "$1")
    dpkg-query -S "$path" 2>/dev/null || dpkg-query -S "${path#/usr}" 2>/dev/null ||
        dpkg-query -S "/usr$path" 2>/dev/null || return 1
}

# Where the loader finds each library that FILE names as needed (DT_NEEDED).
needed_libraries() {
    local name
    for name in $(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
        ldd "$1" | awk -v name="$name" '$1 == name && $2 == "=>" { print $3 }'
    done
}

# Every library each ELF file of PACKAGE names is found, and comes from PACKAGE itself or from
# a package it depends on.
expect_dependencies_complete() {
    local package=$1 depends file library owning
    depends=$(dpkg-query -W -f='${Depends}' "$package" | tr ',|' '\n\n' | sed 's/^ *//; s/[ (:].*//')
    while read -r file; do
        [[ -f $file && ! -L $file ]] && file -b "$file" | grep -q '^ELF' || continue
        ! ldd "$file" | grep 'not found' || fail "$file needs a library that is not there"
        for library in $(needed_libraries "$file"); do
            owning=$(owner "$library" | cut -d: -f1) || fail "$library ($file) is in no package"
            [[ $owning == "$package" ]] || grep -qx "$owning" <<<"$depends" ||
                fail "$file needs $library from $owning, which $package does not depend on"
        done
    done < <(dpkg-query -L "$package")
    echo "PASS: $package depends on every package whose libraries it needs"
}

# Before anything: none of the packages is installed (this test removes them at its end).
for package in "${packages[@]}"; do
    ! installed "$package" || fail "$package is installed already: remove it first (apt-get purge $package)"
done

[[ $(dpkg-deb -f "$(deb_of python3-ddspulse)" Architecture) == all ]] ||
    fail "python3-ddspulse is not architecture all"
for package in "$portio" "${others[@]}"; do
    dpkg-deb -f "$(deb_of "$package")" Depends | grep -q "$runtime (= " ||
        fail "$package does not depend on $runtime of its own version"
done

# The Python package first, alone with what it depends on: none of its functions runs a tool.
apt_install "$(deb_of python3-ddspulse)" "$(deb_of "$runtime")"
! installed ddspulse-tools || fail "installing python3-ddspulse installed ddspulse-tools"
cd "$work"

# The system's Python, from a folder without the sources: the installed package alone.
python_env=(env -u PYTHONPATH -u DDSPULSE_LIBRARY -u DDSPULSE_PROGRAM_LIBRARY
    -u DDSPULSE_DECODER_LIBRARY -u DDSPULSE_DRIVER_LIBRARY -u DDSPULSE_INSPECT -u LD_LIBRARY_PATH)
run_capturing "${python_env[@]}" /usr/bin/python3 -c 'import ddspulse; print(ddspulse.__file__)'
expect_status 0
expect_out "/usr/lib/python3/dist-packages/ddspulse/__init__.py"
run_capturing "${python_env[@]}" KXIODRV_TRACE="$work/python_demo.txt" \
    /usr/bin/python3 "$source_dir/python/examples/demo.py"
expect_status 0
expect_out "status: 0"
cmp "$golden" "$work/python_demo.txt" || fail "python3 demo.py: not the golden trace"
run_capturing "${python_env[@]}" KXIODRV_TRACE="$work/python_load.txt" /usr/bin/python3 -c "
import ddspulse
program = ddspulse.read_program('$source_dir/examples/demo.toml')
with ddspulse.Board(clock_mhz=100.0) as board:
    board.load(program)"
expect_status 0
diff <(grep '^kx_outp ' "$golden") <(grep '^kx_outp ' "$work/python_load.txt") ||
    fail "the Python package loads the example program with other writes"
echo "PASS: the installed Python package runs the demo and loads the example program"
# Traces and diagrams come from the installed decoder library: no tool is installed.
run_capturing "${python_env[@]}" PATH=/nonexistent /usr/bin/python3 -c "
import ddspulse
trace = ddspulse.read_trace('$golden', clock_mhz=100.0)
assert len(trace.instructions) == 3, trace.instructions
assert '<svg' in trace.svg(axis='linear')
assert 'frequency register 0 (carrier)' in ddspulse.read_program('$source_dir/examples/demo.toml').svg()"
expect_status 0
echo "PASS: the installed Python package reads a trace and draws diagrams with no tool installed"

apt_install "$(deb_of libddspulse-dev)" "$(deb_of ddspulse-tools)"
for package in "$runtime" "${others[@]}"; do
    expect_dependencies_complete "$package"
done
# Every program in /usr/bin from the tools has its man page installed, which man finds by name.
while read -r path; do
    [[ $path == /usr/bin/* ]] || continue
    name=$(basename "$path")
    run_capturing env MANWIDTH=80 man -P cat 1 "$name"
    expect_status 0
    grep -q "^NAME" "$work/out" || fail "man 1 $name shows no page"
done < <(dpkg-query -L ddspulse-tools)
echo "PASS: man finds the installed page of every program of ddspulse-tools"

expect_golden_demo "with the simulator"
run_capturing ddspulse-inspect --clock-mhz 100 - <"$work/demo_trace.txt"
expect_status 0
diff -u "$source_dir/tests/golden/demo_listing.txt" "$work/out" ||
    fail "the installed ddspulse-inspect lists the demo's trace otherwise"
echo "PASS: the installed ddspulse-inspect lists the installed demo's trace"

run_capturing env KXIODRV_TRACE="$work/load_trace.txt" ddspulse-load "$source_dir/examples/demo.toml"
expect_status 0
cmp "$golden" "$work/load_trace.txt" || fail "ddspulse-load examples/demo.toml: not the golden trace"
echo "PASS: the installed ddspulse-load loads the example program"

cmake -S "$source_dir/tests/install/consumer" -B "$work/consumer" -G Ninja >/dev/null
cmake --build "$work/consumer" >/dev/null
check_consumer "the CMake package of libddspulse-dev" "$work/consumer/consumer"
# shellcheck disable=SC2046 # pkg-config's output is a list of words
cc -Wall -Wextra -Werror $(pkg-config --cflags ddspulse) "$source_dir/tests/install/consumer/consumer.c" \
    $(pkg-config --libs ddspulse) -o "$work/pc_consumer"
check_consumer "pkg-config of libddspulse-dev" "$work/pc_consumer"


# The port-I/O driver in the simulator's place. The demo runs with it only where it can never
# reach the ports (no CAP_SYS_RAWIO), and must be refused.
apt_install "$(deb_of "$portio")"
expect_dependencies_complete "$portio"
driver=$(readlink -f "$libdir/libkxiodrv.so.1")
dpkg-deb --fsys-tarfile "$(deb_of "$portio")" | tar -xO ".$driver" | cmp - "$driver" ||
    fail "libkxiodrv.so.1 is $driver, not the port-I/O driver's file"
run_capturing bash "$source_dir/tests/portio/without_rawio.sh" /usr/bin/ddspulse-demo
expect_status 255
grep -q '^KXIODRV port I/O: ' "$work/err" ||
    fail "the demo did not reach the port-I/O driver: $(cat "$work/err")"
echo "PASS: with $portio installed, the demo uses the port-I/O driver"
listed=$(for package in "${packages[@]}"; do dpkg-query -L "$package"; done | sort -u)
apt-get purge -y -q "$portio" >"$work/purge.log" 2>&1 || fail "apt-get purge $portio"
! dpkg-divert --list | grep -q "$portio" || fail "the diversion of the simulator is left"
expect_golden_demo "with $portio removed again"

purge_all || { cat "$work/purge.log"; fail "apt-get purge"; }
while read -r path; do
    [[ -n $path && $path != /. ]] || continue
    if [[ -d $path && ! -L $path ]]; then
        owner "$path" >/dev/null || fail "the folder $path is left, and no package owns it"
    elif [[ -e $path || -L $path ]]; then
        fail "$path is left after the packages were removed"
    fi
done <<<"$listed"
[[ ! -e $libdir/kxiodrv-simulator.so.1.0.0 ]] || fail "the diverted simulator is left"
echo "PASS: removing the packages leaves none of their files"
