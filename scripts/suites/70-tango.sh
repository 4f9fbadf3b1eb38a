#!/usr/bin/env bash
# ddspulse-tango's benchmark, briefly, on the default build (10-linux runs the server's tests
# with the rest of ctest): one 10^5-instruction load through the server against ddspulse-load,
# and the round trips over 100 calls. So short a run's ratio is shown, not judged. Then the
# server with a Tango database, and Tango's access control (tests/tango/test_database.py).
set -uo pipefail
source "$(dirname "$0")/require.sh"
require_commands cmake ninja c++
[[ -x /usr/bin/python3 ]] || skip "/usr/bin/python3 is not installed (apt-get install python3)"
/usr/bin/python3 -c "import tango" 2>/dev/null ||
    skip "PyTango is not installed for /usr/bin/python3 (apt-get install python3-tango)"
cmake --preset default >/dev/null || exit 1
require_part build/default "ddspulse-tango and its tests"
cmake --build build/default -j 4 --target ddspulse-tango ddspulse-load || exit 1
# The unit as systemd reads it: anything but the server's absence from /usr/bin, here, is a fault
# (verify itself ends in failure for that absence). Its man page is the package's, not here.
if command -v systemd-analyze >/dev/null; then
    unit_faults=$(systemd-analyze verify --man=no tango/ddspulse-tango@.service 2>&1 |
        grep -v "Command /usr/bin/ddspulse-tango is not executable")
    [[ -z $unit_faults ]] || { echo "$unit_faults"; exit 1; }
fi
RUNS=1 /usr/bin/python3 bench/tango_round_trips.py build/default 100 100000
status=$?
((status == 0 || status == 3)) || exit 1  # 3: above the goal, which so short a run may be
# The server with a Tango database of the test's own (MariaDB and DataBaseds under a temporary
# folder, on free loopback ports); where MariaDB or tango-db is missing it says so and is
# skipped, which under CI=true is a failure.
database_test=$(mktemp -d)
trap 'rm -rf "$database_test"' EXIT
DDSPULSE_TANGO_SERVER=build/default/tango/ddspulse-tango \
    DDSPULSE_LOAD=build/default/tools/load/ddspulse-load DDSPULSE_SOURCE_DIR=$PWD \
    PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m pytest -q -rs -p no:cacheprovider \
    --basetemp="$database_test/pytest" tests/tango/test_database.py | tee "$database_test/output"
((PIPESTATUS[0] == 0)) || exit 1
grep -q " skipped" "$database_test/output" && skip "the Tango database test: see its reason above"
exit 0
