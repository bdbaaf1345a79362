#!/bin/sh
# Cost of text streaming in the window: starts zepa in an SDL window under Xvfb, runs from the
# "Run Dos App" dialog a program that prints 85 lines a second, and reports the processor time
# zepa used meanwhile, as a share of one core (goal: at most 5 %). The reference is xterm
# showing the same program in the same X server, measured the same way.
#
#   bench/window_text.sh PROGRAM [SECONDS]
#
# PROGRAM is build/zepa. The time is the scheduler's, in nanoseconds, summed over the
# process's threads; the first two seconds of the output do not count.
set -eu
if [ "${1:-}" = "--in-xvfb" ]; then
  program=$2 seconds=$3 work=$4
  ran() { cat "/proc/$1/task"/*/schedstat | awk '{ ns += $1 } END { printf "%d\n", ns }'; }
  # Share of one core that process $1 uses over the seconds.
  share() {
    sleep 2
    before=$(ran "$1")
    sleep "$seconds"
    after=$(ran "$1")
    awk -v used="$((after - before))" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * used / 1e9 / s }'
  }
  COMSPEC= PS1='zepa$ ' "$program" --dir "$work" >/dev/null 2>&1 &
  pid=$!
  window=$(xdotool search --sync --name '^ZEPA$' | head -1)
  sleep 1
  xdotool windowfocus --sync "$window"
  click() {
    xdotool mousemove --window "$window" "$1" "$2" mousedown 1
    sleep 0.2
    xdotool mouseup 1
    sleep 0.5
  }
  click 155 145
  xdotool type --delay 30 "sh stream.sh"
  sleep 0.3
  click 145 275
  ours=$(share "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  xterm -geometry 80x25 -e sh "$work/stream.sh" &
  xterm=$!
  reference=$(share "$xterm")
  kill "$xterm" 2>/dev/null || true
  wait "$xterm" 2>/dev/null || true
  echo "text streaming at 85 lines a second: zepa $ours % of one core, xterm $reference %"
  exit 0
fi
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM [SECONDS]" >&2; exit 2; }
program=$(realpath "$1")
seconds=${2:-10}
for tool in xvfb-run xdotool xterm; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (tools/install-deps)" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$(dirname "$(realpath "$0")")/../assets/desktop/." "$work"
# 85 lines a second, each on time (a late line does not make the next one early).
cat >"$work/stream.sh" <<'SCRIPT'
exec /usr/bin/python3 -c '
import sys, time
start = time.monotonic()
for n in range(100000):
    sys.stdout.write("line %6d of a program that prints 85 lines a second, each of them this long\n" % n)
    sys.stdout.flush()
    time.sleep(max(0.0, start + (n + 1) / 85 - time.monotonic()))
'
SCRIPT
exec xvfb-run -a -s "-screen 0 1024x768x24" "$(realpath "$0")" --in-xvfb "$program" "$seconds" "$work"
