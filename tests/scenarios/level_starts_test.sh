#!/usr/bin/env bash
# Every career level starts on the town's content: for each level index 0..9 the
# gameplay scene runs through its opening cut scene (20 s) into play, and no script
# operation stops on a field the scene leaves unset or on any other fault.
# Usage: level_starts_test.sh EXPECTING_BINARY CONTENT_DIR
set -u
bin=$1
content=$2
source "$(dirname "$0")/lib.sh"
for level in 0 1 2 3 4 5 6 7 8 9; do
  trace="$work/level$level.jsonl"
  "$bin" run --content "$content" --data-dir "$work/d$level" --scene Gameplay --set "Levels=$level" --seconds 25 \
    --trace "$trace" 2>"$work/err$level"
  status=$?
  faults=$(grep -E 'is not set|"e":"error"' "$trace" | head -3)
  if [ $status -ne 0 ]; then
    bad "level $level: run exits $status: $(head -3 "$work/err$level")"
  elif [ -n "$faults" ]; then
    bad "level $level stops a script operation:"$'\n'"$faults"
  elif ! grep -qF '"e":"active","obj":"/Levels/Level'"$level"'"' "$trace"; then
    bad "level $level: its objects were never shown"
  else
    ok "level $level starts and hands over without a fault"
  fi
done
finish
