#!/usr/bin/env bash
# kill -9 against the preference store, at seeded random moments, in two ways:
#  - a run in the menu that adds coins and flushes every frame is killed after
#    0.1 to 1 s; every write its trace acknowledged (a "flush" line after the
#    "set") must be in the store, read back with `prefs list`;
#  - `prefs set` on a new data directory is killed within its first 200 ms, mostly
#    while it creates the store; the store must open afterwards, hold the value if the
#    command had exited 0, and take the next write.
# Nothing may ever be moved aside.
# Usage: kill_test.sh EXPECTING_BINARY CONTENT_DIR [RUN_TRIALS] [CREATE_TRIALS] [SEED]
set -u
bin=$1
content=$2
run_trials=${3:-50}
create_trials=${4:-50}
seed=${5:-20261223}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
start=$(date +%s.%N)

# Seeded delays, one a line.
delays() {  # SEED COUNT LOW HIGH
  awk -v s="$1" -v n="$2" -v lo="$3" -v hi="$4" 'BEGIN { srand(s); for (i = 0; i < n; i++) printf "%.4f\n", lo + rand() * (hi - lo) }'
}

yes 'call Main_Menu.RewardCoins' | head -n 20000 >"$work/coins.txt"

# One run trial: writes "ACKED STORED LAST MOVED" (or "FAIL reason") to its result file.
run_trial() {  # N DELAY
  local d="$work/run$1" t="$work/run$1.trace" r="$work/run$1.result"
  "$bin" run --content "$content" --data-dir "$d" --scene Menu --script "$work/coins.txt" --trace "$t" \
    2>"$work/run$1.err" &
  local pid=$!
  sleep "$2"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  # Only whole lines count: the kill can cut the last one anywhere. A "flush" line
  # acknowledges the "set" before it.
  local counts
  counts=$(grep -E '^\{.*\}$' "$t" | awk '
    /"e":"pref","op":"set","key":"Coins"/ { v = $0; sub(/.*"v":/, "", v); sub(/}.*/, "", v); last = v; pending = 1 }
    /"e":"pref","op":"flush"/ { if (pending) { acked = last; n++ } pending = 0 }
    END { printf "%d %d %d\n", n + 0, acked + 0, last + 0 }')
  local n acked last
  read -r n acked last <<<"$counts"
  local stored
  if ! stored=$("$bin" prefs --data-dir "$d" list 2>>"$work/run$1.err"); then
    echo "FAIL prefs list failed: $(head -c 300 "$work/run$1.err")" >"$r"
    return
  fi
  stored=$(printf '%s\n' "$stored" | awk '$1 == "Coins" && $2 == "int" { print $3 }')
  local moved
  moved=$(find "$d" -name 'prefs.sqlite.corrupt-*' | wc -l)
  echo "$n ${stored:-0} $acked $last $moved" >"$r"
}

create_trial() {  # N DELAY
  local d="$work/new$1" r="$work/new$1.result"
  "$bin" prefs --data-dir "$d" set Coins 7 2>"$work/new$1.err" &
  local pid=$!
  sleep "$2"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  local status=$?
  local listed
  if ! listed=$("$bin" prefs --data-dir "$d" list 2>>"$work/new$1.err"); then
    echo "FAIL prefs list failed after a kill at $2 s: $(head -c 300 "$work/new$1.err")" >"$r"
    return
  fi
  local acked=0 kept=1
  if [ "$status" -eq 0 ]; then
    acked=1
    printf '%s\n' "$listed" | grep -qx 'Coins int 7' || kept=0
  fi
  "$bin" prefs --data-dir "$d" set Coins 8 2>>"$work/new$1.err" && "$bin" prefs --data-dir "$d" get Coins >"$work/new$1.after" 2>>"$work/new$1.err"
  local after
  after=$(cat "$work/new$1.after" 2>/dev/null)
  local moved
  moved=$(find "$d" -name 'prefs.sqlite.corrupt-*' | wc -l)
  echo "$acked $kept ${after:-none} $moved" >"$r"
}

# Four trials at a time: each waits on its own clock, and a busy machine only
# moves the moments of the kills.
i=0
while read -r delay; do
  run_trial "$i" "$delay" &
  i=$((i + 1))
  [ $((i % 4)) -eq 0 ] && wait
done < <(delays "$seed" "$run_trials" 0.1 1.0)
wait
i=0
while read -r delay; do
  create_trial "$i" "$delay" &
  i=$((i + 1))
  [ $((i % 4)) -eq 0 ] && wait
done < <(delays "$((seed + 1))" "$create_trials" 0 0.2)
wait

failed=0
writes=0
lost=0
moved_total=0
for ((n = 0; n < run_trials; n++)); do
  r=$(cat "$work/run$n.result" 2>/dev/null || echo "FAIL no result")
  case $r in FAIL*) echo "run trial $n: $r"; failed=$((failed + 1)); continue ;; esac
  read -r acks stored acked last moved <<<"$r"
  writes=$((writes + acks))
  moved_total=$((moved_total + moved))
  # The store may hold more than the trace shows: the kill also takes the trace's
  # unwritten buffer.
  if [ "$stored" -lt "$acked" ]; then
    echo "run trial $n: the store holds Coins $stored; the trace acknowledged $acked (last write seen: $last)"
    lost=$((lost + 1))
  fi
done
acked_creates=0
for ((n = 0; n < create_trials; n++)); do
  r=$(cat "$work/new$n.result" 2>/dev/null || echo "FAIL no result")
  case $r in FAIL*) echo "creation trial $n: $r"; failed=$((failed + 1)); continue ;; esac
  read -r acked kept after moved <<<"$r"
  acked_creates=$((acked_creates + acked))
  writes=$((writes + acked))
  moved_total=$((moved_total + moved))
  [ "$kept" -eq 1 ] || { echo "creation trial $n: the acknowledged Coins 7 is gone"; lost=$((lost + 1)); }
  [ "$after" = "8" ] || { echo "creation trial $n: the next write did not land (got $after)"; failed=$((failed + 1)); }
done
elapsed=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
echo "kill -9: $run_trials run trials, $create_trials creation trials ($acked_creates finished before the kill)," \
  "$writes acknowledged writes checked, $lost lost, $moved_total moved aside, $failed other faults, ${elapsed} s"
[ "$failed" -eq 0 ] && [ "$lost" -eq 0 ] && [ "$moved_total" -eq 0 ]
