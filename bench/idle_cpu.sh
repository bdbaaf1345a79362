#!/bin/sh
# Idle cost of the window: starts zepa in an SDL window under Xvfb, leaves it alone for a
# while and reports the processor time it used, as a share of one core (goal: at most 0.3 %).
# The time is the scheduler's, in nanoseconds, summed over the process's threads.
#
#   bench/idle_cpu.sh PROGRAM [SECONDS [ARGUMENTS...]]
#
# PROGRAM is build/zepa (or any program that opens the window); ARGUMENTS go to it, by
# default none, which is the desktop shell. The first two seconds, while it starts, do not count.
set -eu
if [ "${1:-}" = "--in-xvfb" ]; then
  shift
  program=$1 seconds=$2
  shift 2
  "$program" "$@" >/dev/null 2>&1 &
  pid=$!
  xdotool search --sync --name '^ZEPA$' >/dev/null
  sleep 2
  ran() { cat "/proc/$pid/task"/*/schedstat | awk '{ ns += $1 } END { printf "%d\n", ns }'; }
  before=$(ran)
  sleep "$seconds"
  after=$(ran)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v used="$((after - before))" -v s="$seconds" 'BEGIN {
    printf "idle: %.3f s of processor time in %d s: %.2f %% of one core\n", used / 1e9, s, 100 * used / 1e9 / s
  }'
  exit 0
fi
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM [SECONDS [ARGUMENTS...]]" >&2; exit 2; }
program=$(realpath "$1")
seconds=${2:-10}
[ $# -ge 2 ] && shift 2 || shift 1
command -v xvfb-run >/dev/null || { echo "$0: xvfb-run is missing (tools/install-deps)" >&2; exit 2; }
exec xvfb-run -a -s "-screen 0 1024x768x24" "$(realpath "$0")" --in-xvfb "$program" "$seconds" "$@"
