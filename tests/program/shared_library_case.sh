#!/usr/bin/env bash
# The shared program library as another language loads it: only its C functions exported, the
# shared board library needed, and a C program on it alone that checks a program.
# Usage: shared_library_case.sh LIBRARY CONSUMER
set -euo pipefail
library=$1
consumer=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../support/case_helpers.sh"

[[ $(readelf -d "$library" | grep SONAME) == *'[libddspulse_program.so.1]'* ]] || fail "soname"
readelf -d "$library" | grep -q 'Shared library: \[libddspulse.so.1\]' ||
    fail "libddspulse.so.1 not needed"
exported=$(nm -D --defined-only "$library" | awk '{print $3}' | sort | tr '\n' ' ')
expected="ddspulse_program_abi_version ddspulse_program_check"
expected+=" ddspulse_program_check_board_call ddspulse_program_check_instruction_call"
expected+=" ddspulse_program_check_n ddspulse_program_check_register_call"
expected+=" ddspulse_program_dry_run ddspulse_program_dry_run_n ddspulse_program_free"
expected+=" ddspulse_program_load ddspulse_program_load_n ddspulse_program_request_stop"
expected+=" ddspulse_program_tool_text "
[[ $exported == "$expected" ]] ||
    fail "exports more or less than the C functions: $exported"

run_capturing "$consumer" 'format = "ddspulse-program"
version = 2'
expect_status 0
grep -q '"ok":false' "$work/out" || fail "a newer version was not refused: $(cat "$work/out")"
grep -q 'argument:2: version: 2: this file is newer' "$work/out" || fail "no line in the message"
echo "PASS: shared library"
