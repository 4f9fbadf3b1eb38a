#!/usr/bin/env bash
# The Debian packages, last: built from the install rules (the deb preset), checked by lintian
# with their descriptions and man pages (tests/packages/lintian_clean.sh), then installed into
# this machine, used as a lab would, and removed again (tests/packages/lab_install.sh). The
# install needs root.
set -euo pipefail
source "$(dirname "$0")/require.sh"
[[ -r /etc/debian_version ]] || skip "this is not Debian or Ubuntu"
require_commands cmake ninja cc dpkg-deb dpkg-shlibdeps file lintian help2man man lexgrog

rm -f build/deb/*.deb
cmake --workflow --preset deb >build/deb-workflow.log 2>&1 || { cat build/deb-workflow.log; exit 1; }
require_part build/deb "the program library, ddspulse-load and their tests"
require_part build/deb "ddspulse-inspect and its tests"
ls build/deb/*.deb
bash tests/packages/lintian_clean.sh build/deb

[[ $(id -u) == 0 ]] || skip "installing packages into the machine needs root"
require_commands apt-get dpkg-divert pkg-config setpriv ldd readelf
[[ -x /usr/bin/python3 ]] || skip "/usr/bin/python3 is not installed (apt-get install python3)"
bash tests/packages/lab_install.sh build/deb "$PWD"
