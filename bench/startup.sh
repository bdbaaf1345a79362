#!/bin/sh
# Start-up cost of the whole process: zepa --headless with the bundled desktop folder, from
# exec to the end of a script that writes the first desktop screenshot and presses Escape.
# Prints the median wall time of ROUNDS runs in milliseconds (goal: at most 15 ms).
#
#   bench/startup.sh PROGRAM [ROUNDS]
#
# PROGRAM is build/zepa (a Release build for figures worth comparing).
set -eu
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM [ROUNDS]" >&2; exit 2; }
program=$(realpath "$1")
rounds=${2:-21}
desktop=$(dirname "$(realpath "$0")")/../assets/desktop
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'wait 200\nshot %s/desk.png\nkey esc\nwait 50\n' "$work" >"$work/desk.txt"

run() {
  "$program" --headless --clock "2026-12-24 10:30:00" --dir "$desktop" --input "$work/desk.txt" \
    >/dev/null
}

run  # warms the page cache
i=0
while [ "$i" -lt "$rounds" ]; do
  start=$(date +%s%N)
  run
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
  i=$((i + 1))
done | sort -n | awk '{ t[NR] = $1 } END {
  printf "startup: %.1f ms (median of %d runs, %.1f .. %.1f)\n", t[int((NR + 1) / 2)] / 1000, NR, t[1] / 1000, t[NR] / 1000
}'
