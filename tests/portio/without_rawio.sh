#!/usr/bin/env bash
# Runs a command that can never reach this machine's I/O ports: it starts with no_new_privs
# set, so no exec can gain a file capability (setcap), and as root CAP_SYS_RAWIO leaves every
# capability set first. The command starts only once that is seen to hold.
# Usage: without_rawio.sh COMMAND [ARGUMENTS...]
set -euo pipefail

if [[ ${1:-} != --checked ]]; then
    if [[ $(id -u) == 0 ]]; then
        exec setpriv --no-new-privs --inh-caps=-sys_rawio --bounding-set=-sys_rawio -- \
            bash "$0" --checked "$@"
    fi
    exec setpriv --no-new-privs -- bash "$0" --checked "$@"
fi
shift

refuse() {  # reason command
    echo "without_rawio: $1; not running $2" >&2
    exit 99
}

# A user's bounding set keeps CAP_SYS_RAWIO, and its inheritable set can gain nothing under
# no_new_privs: only the sets the process holds now count, and root's bounding set too.
held_sets='CapPrm: CapEff: CapAmb:'
[[ $(id -u) != 0 ]] || held_sets+=' CapInh: CapBnd:'
readonly cap_sys_rawio=17
no_new_privs=
while read -r name value; do
    [[ $name != NoNewPrivs: ]] || no_new_privs=$value
    if [[ " $held_sets " == *" $name "* ]] && (((16#$value >> cap_sys_rawio) & 1)); then
        refuse "CAP_SYS_RAWIO still in $name" "$1"
    fi
done </proc/$$/status
[[ $no_new_privs == 1 ]] || refuse "no_new_privs is not set" "$1"
exec "$@"
