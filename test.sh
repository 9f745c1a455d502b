#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./cmake/install-deps.sh
./cmake/build.sh
cd build
ctest --output-on-failure -j2 --timeout 600 "$@"
