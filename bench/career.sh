#!/usr/bin/env bash
# The whole career by the built-in player, as a user runs it: `autoplay --career` from a
# fresh store, RUNS times (5 by default). Prints each run's wall time, then the median,
# the cost per frame and the real-time multiple (game seconds / wall seconds). With
# --instructions, one more run under callgrind counts the instructions (a figure that
# other work on the machine does not disturb).
#   bench/career.sh EXPECTING [RUNS] [--instructions]
set -euo pipefail
exe=$1
runs=${2:-5}
count=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
walls=()
for ((i = 0; i < runs; i++)); do
  start=$(date +%s.%N)
  "$exe" autoplay --career >"$work/out" 2>/dev/null
  end=$(date +%s.%N)
  walls+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')")
done
line=$(grep '^completed the career' "$work/out")
game=$(sed 's/.* in \([0-9.]*\) game seconds.*/\1/' <<<"$line")
frames=$(sed 's/.*(\([0-9]*\) frames).*/\1/' <<<"$line")
median=$(printf '%s\n' "${walls[@]}" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
echo "$line"
echo "wall seconds: ${walls[*]}"
awk -v m="$median" -v g="$game" -v f="$frames" \
  'BEGIN { printf "median %.3f s, %.2f us per frame, %.0fx real time\n", m, m * 1e6 / f, g / m }'
if [[ $count == --instructions ]]; then
  valgrind --tool=callgrind --callgrind-out-file="$work/cg" "$exe" autoplay --career >/dev/null 2>"$work/vg"
  total=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/vg")
  awk -v t="$total" -v f="$frames" 'BEGIN { printf "instructions %.0f, %.0f per frame\n", t, t / f }'
fi
