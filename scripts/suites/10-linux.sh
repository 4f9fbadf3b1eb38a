#!/usr/bin/env bash
# The unit and end-to-end tests, built with the machine's compiler.
set -euo pipefail
cmake --workflow --preset default
