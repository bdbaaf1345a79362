#!/bin/sh
# The Text Viewer on a 100 MB text file (1.3 million lines), whole process: zepa --headless
# starts tv.exe from the run dialog, shows the first screen, and, in a second script, goes on
# to the end with Ctrl+End. Beside them, as the reference, `wc -l` counts the same file's lines
# (the least any viewer must do to reach the end and know the count). Prints the medians of
# ROUNDS runs in milliseconds (the first screen's figure includes the lines the viewer counts
# while the click's 50 ms of machine time pass), the ratio of the end to wc -l, and the viewer's largest resident
# memory against the file's size.
#
#   bench/viewer_large_file.sh PROGRAM [ROUNDS]
#
# PROGRAM is build/zepa (a Release build for figures worth comparing).
set -eu
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM [ROUNDS]" >&2; exit 2; }
program=$(realpath "$1")
rounds=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$(dirname "$(realpath "$0")")/../assets/desktop/." "$work/"
awk 'BEGIN { for (i = 1; i <= 1310720; i++) printf "%07d the quick brown fox jumps over the lazy dog, line after line of text...\n", i }' \
  >"$work/BIG.TXT"
start='wait 100\nclick 155 145\nwait 50\ntype tv.exe BIG.TXT\nclick 145 275\n'
printf "${start}shot %s/first.png\nkey esc\nwait 300\nkey space\nwait 300\nkey esc\nwait 50\n" "$work" \
  >"$work/first.txt"
printf "${start}key ctrl+end\nwait 50\nshot %s/end.png\nkey esc\nwait 300\nkey space\nwait 300\nkey esc\nwait 50\n" \
  "$work" >"$work/end.txt"

median() {  # command... : the median wall time of ROUNDS runs, in microseconds
  "$@" >/dev/null  # warms the page cache
  i=0
  while [ "$i" -lt "$rounds" ]; do
    s=$(date +%s%N)
    "$@" >/dev/null
    e=$(date +%s%N)
    echo $(((e - s) / 1000))
    i=$((i + 1))
  done | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}
viewer() { "$program" --headless --dir "$work" --input "$work/$1.txt" --clock "2026-12-24 10:30:00"; }

first=$(median viewer first)
end=$(median viewer end)
wc=$(median wc -l "$work/BIG.TXT")
rss=$(/usr/bin/time -f %M "$program" --headless --dir "$work" --input "$work/end.txt" \
  --clock "2026-12-24 10:30:00" 2>&1 >/dev/null | tail -1)
size=$(($(stat -c %s "$work/BIG.TXT") / 1024))
awk -v f="$first" -v e="$end" -v w="$wc" -v r="$rss" -v s="$size" 'BEGIN {
  printf "viewer first screen: %.1f ms\n", f / 1000
  printf "viewer to the end (Ctrl+End): %.1f ms; wc -l: %.1f ms; ratio %.2f\n", e / 1000, w / 1000, e / w
  printf "viewer largest resident memory: %.1f MB for a file of %.1f MB\n", r / 1024, s / 1024
}'
