#!/bin/bash
# Start-up cost of the whole process: zepa --headless with the bundled desktop folder, from
# exec to the end of a script that writes the first desktop screenshot (a new file each run)
# and presses Escape (goal: at most 8 ms). With FLOOR (build-bench/bench/bench_startup_floor, a
# program that does nothing, linked as zepa is), each round also starts that, right after zepa.
# Prints each round in microseconds ("round ZEPA FLOOR"), then the medians in milliseconds.
#
#   bench/startup.sh PROGRAM [ROUNDS [FLOOR]]
#
# PROGRAM is build/zepa (a Release build for figures worth comparing).
set -eu
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM [ROUNDS [FLOOR]]" >&2; exit 2; }
program=$(realpath "$1")
rounds=${2:-21}
floor=${3:-true}
desktop=$(dirname "$(realpath "$0")")/../assets/desktop
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'wait 200\nshot %s/desk.png\nkey esc\nwait 50\n' "$work" >"$work/desk.txt"

run() {
  "$program" --headless --clock "2026-12-24 10:30:00" --dir "$desktop" --input "$work/desk.txt" \
    >/dev/null
}
# The shell's own clock, in microseconds: a date process at each end would be timed too (the
# first one's exit and the second one's start, about 2 ms).
micros() {
  local start=${EPOCHREALTIME/./} end
  "$@"
  end=${EPOCHREALTIME/./}
  echo $((end - start))
}

run  # warms the page cache
"$floor"
i=0
while [ "$i" -lt "$rounds" ]; do
  # Each run writes a new file, as a first start does: overwriting the last run's would time the
  # file system freeing its blocks (with the discard mount option, a wait for the disk).
  rm -f "$work/desk.png"
  ours=$(micros run)
  echo "round $ours $(micros "$floor")"
  i=$((i + 1))
done | awk '{ print; ours[NR] = $2; floor[NR] = $3 }
  function median(list, n,   i, j, v, sorted) {
    for (i = 1; i <= n; i++) sorted[i] = list[i]
    for (i = 2; i <= n; i++) for (j = i; j > 1 && sorted[j - 1] > sorted[j]; j--) {
      v = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = v
    }
    return sorted[int((n + 1) / 2)]
  }
  END {
    printf "startup: %.1f ms, floor %.1f ms (medians of %d runs)\n", median(ours, NR) / 1000,
      median(floor, NR) / 1000, NR
  }'
