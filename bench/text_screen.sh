#!/bin/sh
# Throughput of the text screen, timed over the whole process: zepa --headless opens the
# "Run Dos App" dialog, runs one command whose output goes to the text screen, returns to the
# desktop and ends. Two commands: `seq 1 1300000` (about 9 MB of short lines) and `cat` of
# 10 MB of random bytes. Each round also runs the same command on a pseudo-terminal alone
# (`script -qc COMMAND /dev/null`, its output thrown away), the reference. Prints the median
# wall time of ROUNDS runs of each in seconds, and the ratio of ours to the reference (goal: at
# most 1.15 for seq, 1.7 for the random bytes).
#
#   bench/text_screen.sh PROGRAM [ROUNDS]
#
# PROGRAM is build/zepa (a Release build for figures worth comparing).
set -eu
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM [ROUNDS]" >&2; exit 2; }
program=$(realpath "$1")
rounds=${2:-3}
desktop=$(dirname "$(realpath "$0")")/../assets/desktop
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 10000000 /dev/urandom >"$work/random.bin"

# The dialog's icon and its Ok button; the long wait is real time only while the command runs.
script() {
  printf 'click 155 145\nwait 100\ntype %s\nwait 100\nclick 145 275\nwait 600000\n' "$1"
  printf 'key a\nwait 300\nkey esc\nwait 50\n'
}
script "seq 1 1300000" >"$work/seq.txt"
script "cat $work/random.bin" >"$work/random.txt"

run() {
  COMSPEC= PS1='zepa$ ' "$program" --headless --clock "2026-12-24 10:30:00" --dir "$desktop" \
    --input "$work/$1.txt" >/dev/null 2>&1 || { echo "$0: zepa ended with status $?" >&2; exit 1; }
}

reference() {
  case $1 in
    seq) command script -qc "seq 1 1300000" /dev/null >/dev/null ;;
    random) command script -qc "cat $work/random.bin" /dev/null >/dev/null ;;
  esac
}

# Milliseconds the command given takes.
timed() {
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

# Rounds alternate between the two commands, ours and the reference side by side.
i=0
while [ "$i" -lt "$rounds" ]; do
  for name in seq random; do
    echo "$name $(timed run "$name")"
    echo "$name-pty $(timed reference "$name")"
  done
  i=$((i + 1))
done | sort -k1,1 -k2n | awk '{ n[$1]++; t[$1, n[$1]] = $2 }
  function median(name) { return t[name, int((n[name] + 1) / 2)] / 1000 }
  function line(name, what) {
    printf "text screen, %s: %.2f s, pseudo-terminal alone %.2f s, ratio %.2f (median of %d runs)\n",
      what, median(name), median(name "-pty"), median(name) / median(name "-pty"), n[name]
  }
  END {
    line("seq", "seq 1 1300000")
    line("random", "10 MB of random bytes")
  }'
