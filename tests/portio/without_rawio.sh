#!/usr/bin/env bash
# Runs a command that can never reach this machine's I/O ports: as root, CAP_SYS_RAWIO leaves
# every capability set first, and the command starts only once that is seen to hold.
# Usage: without_rawio.sh COMMAND [ARGUMENTS...]
set -euo pipefail

if [[ ${1:-} != --checked ]]; then
    if [[ $(id -u) == 0 ]]; then
        exec setpriv --inh-caps=-sys_rawio --bounding-set=-sys_rawio -- bash "$0" --checked "$@"
    fi
    exec bash "$0" --checked "$@"
fi
shift

readonly cap_sys_rawio=17
while read -r name value; do
    case $name in
    CapInh: | CapPrm: | CapEff: | CapBnd: | CapAmb:)
        if (((16#$value >> cap_sys_rawio) & 1)); then
            echo "without_rawio: CAP_SYS_RAWIO still in $name; not running $1" >&2
            exit 99
        fi
        ;;
    esac
done </proc/$$/status
exec "$@"
