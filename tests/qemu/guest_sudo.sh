#!/bin/busybox sh
# The emulated PC's sudo: root runs the advice's commands as printed. Nobody else may.
[ "$(id -u)" = 0 ] || { echo "sudo: only root may run commands here" >&2; exit 1; }
exec "$@"
