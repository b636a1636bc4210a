#!/usr/bin/env bash
# Analytics events survive kill -9: a run that sends an event every frame is killed
# at a random (seeded) moment, again and again on one data directory; every event the
# trace shows (an event is traced only once it is on disk) must be in the queue that
# `expecting analytics list` prints, each once.
# Usage: analytics_kill_test.sh EXPECTING_BINARY CONTENT_DIR [TRIALS]
set -u
bin=$1
content=$2
trials=${3:-12}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
RANDOM=7
script="$work/events.script"
for i in $(seq 1 400); do echo 'call AnalyticsManager.SendCustomMessage "tick"'; done >"$script"
traced=0
for t in $(seq 1 "$trials"); do
  "$bin" run --content "$content" --scene Menu --data-dir "$work/data" --script "$script" --trace "$work/t$t" \
    >/dev/null 2>&1 &
  pid=$!
  # Kill it at a random moment once it is sending (a slow build may take a while to start).
  for _ in $(seq 1 400); do
    grep -q '"name":"tick"' "$work/t$t" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  sleep "0.$((RANDOM % 4))$((RANDOM % 10))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  # Whole lines only: the last one may have been cut by the kill.
  n=$(grep -a '}$' "$work/t$t" | grep -c '"e":"analytics","sdk":"app","name":"tick"')
  traced=$((traced + n))
done
queued=$("$bin" analytics --data-dir "$work/data" list | grep -c ' app tick ')
dups=$("$bin" analytics --data-dir "$work/data" list | cut -d' ' -f1 | sort | uniq -d | wc -l)
echo "trials: $trials, events traced: $traced, events queued: $queued, duplicate ids: $dups"
if [ "$traced" -gt 0 ] && [ "$queued" -ge "$traced" ] && [ "$dups" -eq 0 ]; then
  echo "ok: every traced event is queued, once"
  exit 0
fi
echo "FAILED: events lost or duplicated"
exit 1
