#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./cmake/install-deps.sh
./cmake/build.sh
cd build
# Only loopback inside: every test talks to 127.0.0.1, ptys and temporary folders.
../cmake/isolated.sh ctest --output-on-failure -j2 --timeout 600 "$@"
