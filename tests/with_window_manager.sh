#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb on a free display) with openbox managing
# its windows, then stops both. Exits 77 (a skip for CTest) with the reason when no X server
# can start; a missing window manager is a failure, since the faults looked for live there.
set -uo pipefail

if (($# == 0)); then
  echo "usage: $0 COMMAND [ARGUMENT...]" >&2
  exit 2
fi
if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed, so no X server can start" >&2
  exit 77
fi
if ! command -v openbox >/dev/null; then
  echo "openbox is not installed (scripts/install-deps.sh --test installs it)" >&2
  exit 1
fi

work="$(mktemp -d)"
server=""
manager=""
cleanup() {
  [[ -n "$manager" ]] && kill "$manager" 2>/dev/null && wait "$manager" 2>/dev/null
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd lets the server take the first free display and say which, so tests running in
# parallel never race for one.
mkfifo "$work/display"
Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp -noreset 4>"$work/display" \
  2>"$work/xvfb.log" &
server=$!
display=""
if ! read -r -t 20 display <"$work/display" || [[ -z "$display" ]]; then
  echo "SKIP: no X server could start: $(tail -n 3 "$work/xvfb.log" | tr '\n' ' ')" >&2
  exit 77
fi
export DISPLAY=":$display"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

# The window manager is ready once it has claimed the screen.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
manager=$!
for _ in $(seq 100); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    break
  fi
  if ! kill -0 "$manager" 2>/dev/null; then
    echo "openbox did not start: $(cat "$work/openbox.log")" >&2
    exit 1
  fi
  sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
  echo "openbox did not take the screen within 10 s" >&2
  exit 1
fi

"$@"
