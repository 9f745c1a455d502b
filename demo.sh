#!/usr/bin/env bash
# Builds the monitor and runs it with its main window on a demo working directory (demo-work/): two
# simulated cameras judge the mould, and the board simulator plays an injection-moulding
# machine (mould open, ejector back, mould closed, safety door) in a loop. Every fourth cycle
# a part is left in the mould: the monitor stops the machine (clamping cut, alarm on) until the
# safety door is opened and closed and the re-detection finds the mould empty.
# Platform actions are only logged (log mode). Ctrl-C ends the demo.
# The window opens on the display when there is one; without a display the monitor runs on a
# virtual one (Xvfb, 1920 x 1080) and saves pictures of its window into demo-work/screenshots/.
#   ./demo.sh              run until Ctrl-C
#   ./demo.sh --cycles N   stop after N machine cycles
#   ./demo.sh --headless   no window at all (messages to the log, questions answered no)
set -euo pipefail
cd "$(dirname "$0")"
root="$(pwd)"
cycles=0
headless=0
while [ $# -gt 0 ]; do
  case "$1" in
    --cycles) cycles="${2:-8}"; shift 2 ;;
    --headless) headless=1; shift ;;
    *) echo "usage: $0 [--cycles N] [--headless]" >&2; exit 2 ;;
  esac
done

if [ -z "${MM_DEMO_NO_BUILD:-}" ]; then
  ./cmake/install-deps.sh
  ./cmake/build.sh
fi

work="$root/demo-work"
rm -rf "$work"
mkdir -p "$work/paraGroup" "$work/Translator"
cp -r "$root/build/bin/paraGroup/default" "$work/paraGroup/default"
cp -f "$root/build/bin/Translator/"*.qm "$work/Translator/"
mkdir -p "$work/cnt_net"
cp -r "$root/build/bin/cnt_net/export_temperature" "$work/cnt_net/" 2>/dev/null || true
"$root/build/bin/demo-setup" "$work" "$work/paraGroup/default"
cat > "$work/install.ini" <<INI
[platform]
mode=log
[io]
serialDevice=$work/board-tty
[modbus]
port=5020
listenAddress=127.0.0.1
INI
# How the monitor shows itself: on this display, on a virtual one with screenshots, or not at all.
monitor=("$root/cmake/isolated.sh" "$root/build/bin/mould-monitor")
shots="$work/screenshots"
if [ "$headless" -eq 1 ]; then
  monitor+=(--headless)
elif [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  :
elif command -v xvfb-run >/dev/null; then
  monitor=(xvfb-run -a -s "-screen 0 1920x1080x24" "${monitor[@]}" --screenshots "$shots")
  echo "No display: the window runs on Xvfb; pictures of it go to $shots/"
  # First a tour of the window on the simulated machine: every language at 1920 x 1080 and
  # 1280 x 800, monitoring, a verdict shown, the NG alarm view (24 pictures).
  tour="$shots/tour"
  mkdir -p "$tour"
  echo "Window tour (4 languages x 2 sizes x monitoring / verdict / NG alarm): pictures go to $tour/"
  if (cd "$root/build" && MM_TOUR_DIR="$tour" MM_BIN_DIR="$root/build/bin" MM_SOURCE_DIR="$root" \
        MM_FACTORY_DIR="$root/build/bin/paraGroup/default" \
        xvfb-run -a -s "-screen 0 1920x1080x24" "$root/cmake/isolated.sh" ./tests/tst_windowtour -platform xcb \
        > "$work/window-tour.log" 2>&1); then
    ls "$tour"/*.png | sed 's/^/  /'
  else
    echo "  the tour failed; see $work/window-tour.log"
  fi
else
  echo "No display and no Xvfb: running headless"
  monitor+=(--headless)
fi

pids=()
monitor_pid=""
monitor_chain=""
cleanup() {
  trap - EXIT INT TERM
  # The monitor first (it cuts clamping and ends in order; Xvfb goes with it), then the rest.
  if [ -n "$monitor_pid" ] && kill -0 "$monitor_pid" 2>/dev/null; then
    kill -TERM "$monitor_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$monitor_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  [ -n "$monitor_chain" ] && for _ in $(seq 30); do kill -0 "$monitor_chain" 2>/dev/null || break; sleep 0.1; done
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  echo "Demo ended. Records: $work/RECORD.db, pictures: $work/alarmimage, counters: $work/count.txt"
  if [ -d "$shots" ]; then
    echo "Screenshots of the window:"
    ls -1 "$shots"/*.png 2>/dev/null | sed 's/^/  /' || true
  fi
}
trap cleanup EXIT INT TERM

# The machine: inputs 1 mould open, 2 safety door closed, 3 ejector back (bits 0, 1, 2).
machine() {
  local n=0
  echo "in 0x002"
  sleep 3
  while [ "$cycles" -eq 0 ] || [ "$n" -lt "$cycles" ]; do
    n=$((n + 1))
    local faulty=0
    [ $((n % 4)) -eq 0 ] && faulty=1
    for c in 15 25; do
      if [ "$faulty" -eq 1 ]; then src=faulty.bmp; else src=good.bmp; fi
      cp -f "$work/cammer$c/$src" "$work/cammer$c/template0.bmp"
      cp -f "$work/cammer$c/$src" "$work/cammer$c/template1.bmp"
    done
    echo "# cycle $n$([ "$faulty" -eq 1 ] && echo ' (a part is left in the mould)')" >&2
    echo "in 0x003"; sleep 2.2        # mould open: product and mould inspections
    echo "in 0x007"; sleep 0.4        # ejector back
    echo "in 0x003"; sleep 0.4
    echo "in 0x002"; sleep 0.8        # mould closes
    for c in 15 25; do
      cp -f "$work/cammer$c/good.bmp" "$work/cammer$c/template0.bmp"
      cp -f "$work/cammer$c/good.bmp" "$work/cammer$c/template1.bmp"
    done
    if [ "$faulty" -eq 1 ]; then
      echo "# the setter clears the mould: safety door opened and closed" >&2
      echo "in 0x000"; sleep 0.6      # door opens
      echo "in 0x002"; sleep 1.0      # door closes: the monitor re-detects
    fi
  done
  sleep 1
  echo "quit"
}

machine | "$root/build/bin/board-sim" --link "$work/board-tty" > "$work/board-sim.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "$work/board-tty" ] && break; sleep 0.1; done

echo "Demo working directory: $work (full log in $work/cnt_net/workspace/LOG)"
cd "$work"
# The monitor runs with loopback only (as root), so camera discovery stays on this machine.
MM_LOG_TO_STDERR=1 "${monitor[@]}" > >(
  grep --line-buffered -E 'cameras:|monitor running|verdict:|outputs:|message|NG stop|IO link|clamping held|hold released|ending:|screenshot' \
  | sed -u -E 's/^[IWE][0-9]{8} ([0-9:]{8})\.[0-9]+ +[0-9]+ [^]]+\] /\1 /') 2>&1 &
monitor_chain=$!
pids+=("$monitor_chain")
if [ "${monitor[0]}" = xvfb-run ]; then
  # xvfb-run starts the X server, then the monitor as its child.
  for _ in $(seq 100); do
    monitor_pid=$(pgrep -P "$monitor_chain" -f "$root/build/bin/mould-monitor" || true)
    [ -n "$monitor_pid" ] && break
    sleep 0.1
  done
else
  monitor_pid=$monitor_chain  # isolated.sh execs into the monitor
fi
if [ "$cycles" -gt 0 ]; then
  # Stop when the machine loop has ended.
  while kill -0 "${pids[0]}" 2>/dev/null; do sleep 0.5; done
else
  wait "${pids[0]}" || true
fi
