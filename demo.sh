#!/usr/bin/env bash
# Builds the monitor and runs it on a demo working directory (demo-work/): the factory
# parameter group and an otherwise empty working copy, in log mode (nothing on this machine is
# restarted, mounted or switched). Stop it with Ctrl-C.
#   ./demo.sh          fresh demo directory
#   ./demo.sh --keep   keep the demo directory of the last run
set -euo pipefail
cd "$(dirname "$0")"
root="$(pwd)"
./cmake/install-deps.sh
./cmake/build.sh

work="$root/demo-work"
if [ "${1:-}" != "--keep" ]; then
  rm -rf "$work"
fi
mkdir -p "$work/paraGroup"
if [ ! -d "$work/paraGroup/default" ]; then
  cp -r "$root/build/bin/paraGroup/default" "$work/paraGroup/default"
fi
mkdir -p "$work/Translator"
cp -f "$root/build/bin/Translator/tr_en.qm" "$work/Translator/"
[ -f "$work/install.ini" ] || printf '[platform]\nmode=log\n' > "$work/install.ini"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
fi
export MM_LOG_TO_STDERR=1
echo "Demo working directory: $work (logs in $work/cnt_net/workspace/LOG)"
cd "$work"
exec "$root/build/bin/mould-monitor"
