#!/bin/sh
# One window session, run inside xvfb-run: zepa in its window, a real pointer move (then the
# steps of "before.sh") and, once the test has seen the window's picture (the file "seen"), a
# real key press (then the steps of "after.sh").
#
#   window_session.sh WORK X Y KEY WM PROGRAM ARGUMENTS...
#
# WM is a window manager to run first ("none": none), for sessions that need one (full screen).
set -u
# xdotool reads the text it types in the locale's character set: it gets UTF-8 whatever the
# environment says, while zepa runs in the C locale (see the test), as on a machine without any.
xdotool() { LC_ALL=C.UTF-8 command xdotool "$@"; }
work=$1 x=$2 y=$3 key=$4 wm=$5
shift 5
if [ "$wm" != none ]; then
  "$wm" >"$work/wm.log" 2>&1 &
  sleep 1
fi
# Under AddressSanitizer the libraries SDL loads for the X11 window (D-Bus for input methods,
# modules unloaded by SDL_Quit) leave allocations at exit; leaks are checked by the headless
# runs, which run the same code without SDL.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@" >"$work/window.out" 2>&1 &
pid=$!
window=$(timeout 20 xdotool search --sync --name '^ZEPA$' | head -1)
if [ -z "$window" ]; then
  kill "$pid" 2>/dev/null
  echo "no window" >"$work/status"
  exit 1
fi
xdotool getwindowgeometry --shell "$window" >"$work/geometry"
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" "$x" "$y"
# What the session does before the picture and after the key, when it does more ($window: the
# window, $pid: the program's process).
[ -f "$work/before.sh" ] && . "$work/before.sh"
touch "$work/moved"
tries=0
while [ ! -e "$work/seen" ] && [ "$tries" -lt 300 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
xdotool key "$key"
[ -f "$work/after.sh" ] && . "$work/after.sh"
wait "$pid"
echo "$?" >"$work/status"
