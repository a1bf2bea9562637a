#!/usr/bin/env bash
# Runs a test program that needs a real X desktop on a virtual display of its own:
#   run_on_display.sh [--wm] [--tray WAIT_TOOL] PROGRAM [ARGS...]
# Xvfb picks a free display number itself, so parallel runs never meet. With --wm a window manager
# (openbox, its stock settings) frames the windows; the program runs once it has started. With --tray
# an XEmbed tray (trayer) is started and the program runs only once WAIT_TOOL has seen the tray claim
# its selection. The program gets QT_QPA_PLATFORM=xcb and CORVANE_REAL_DISPLAY=1: under this wrapper a
# test that finds no display, window manager, tray or xdotool fails instead of skipping.
set -euo pipefail

wait_tool=""
wm=""
while [ $# -gt 0 ]; do
  case "$1" in
    --wm) wm=openbox; shift ;;
    --tray) wait_tool="$2"; shift 2 ;;
    *) break ;;
  esac
done

fail() {
  echo "run_on_display: $*" >&2
  exit 1
}
for tool in Xvfb xdotool ${wait_tool:+trayer} $wm; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done

work="$(mktemp -d -t corvane-display.XXXXXX)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 400); do
  grep -q '^[0-9]' "$work/display" 2>/dev/null && break
  kill -0 "${pids[0]}" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb ended before it had a display"; }
  sleep 0.05
done
grep -q '^[0-9]' "$work/display" || fail "Xvfb reported no display within 20 s"
export DISPLAY=":$(head -n 1 "$work/display")"

if [ -n "$wm" ]; then
  # Its own settings folders: the user's own openbox settings never reach a test.
  XDG_CONFIG_HOME="$work" XDG_CACHE_HOME="$work" openbox --sm-disable --startup "touch $work/wm-ready" \
    >"$work/wm.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 400); do
    [ -e "$work/wm-ready" ] && break
    kill -0 "${pids[-1]}" 2>/dev/null || { cat "$work/wm.log" >&2; fail "openbox ended before it started"; }
    sleep 0.05
  done
  [ -e "$work/wm-ready" ] || { cat "$work/wm.log" >&2; fail "openbox did not start within 20 s"; }
fi

if [ -n "$wait_tool" ]; then
  trayer --edge top --align right --widthtype request --height 24 >"$work/tray.log" 2>&1 &
  pids+=($!)
  if ! "$wait_tool" 20; then
    cat "$work/tray.log" >&2
    fail "the tray never claimed its selection on $DISPLAY"
  fi
fi

export QT_QPA_PLATFORM=xcb CORVANE_REAL_DISPLAY=1
"$@"
