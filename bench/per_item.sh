#!/usr/bin/env bash
# Instructions per item from the callgrind dumps of scale_bench.cpp: for each case,
# the dump with the most items (the final, longest run of the case) divided by its item count.
set -euo pipefail
for f in "$@"; do
  desc=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
  [[ "$desc" == *items=* ]] || continue
  total=$(sed -n 's/^summary: //p;s/^totals: //p' "$f" | head -1 | awk '{print $1}')
  echo "${desc%% items=*} ${desc##*items=} $total"
done | awk '$2 >= n[$1] {n[$1] = $2; last[$1] = $3 / $2} END {for (k in last) printf "%-24s %10.1f instructions/item\n", k, last[k]}' | sort
