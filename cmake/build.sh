#!/usr/bin/env bash
# Configures and builds into build/ (Ninja, ccache when present). MM_WERROR=ON makes warnings
# errors (CI).
set -euo pipefail
cd "$(dirname "$0")/.."
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMM_WERROR="${MM_WERROR:-OFF}"
fi
cmake --build build --parallel "$(nproc)"
