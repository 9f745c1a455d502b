#!/usr/bin/env bash
# Runs a command in a network namespace of its own that has only the loopback interface, so
# tests and the demo can reach nothing but 127.0.0.1 (camera discovery broadcasts included).
# Falls back to running it directly where no namespace can be made (not root, no unshare).
set -euo pipefail
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null && command -v ip >/dev/null \
   && unshare -n true 2>/dev/null; then
  exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
fi
echo "note: no private network namespace here; running with the machine's network" >&2
exec "$@"
