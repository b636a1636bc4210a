#!/usr/bin/env bash
# Every career level starts on the town's content: for each level index 0..9 the
# gameplay scene runs through its opening cut scene (20 s) into play, and no script
# operation stops on a field the scene leaves unset or on any other fault.
# Usage: level_starts_test.sh EXPECTING_BINARY CONTENT_DIR
set -u
bin=$1
content=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
for level in 0 1 2 3 4 5 6 7 8 9; do
  trace="$work/level$level.jsonl"
  "$bin" run --content "$content" --data-dir "$work/d$level" --scene Gameplay --set "Levels=$level" --seconds 25 \
    --trace "$trace" 2>"$work/err$level"
  status=$?
  faults=$(grep -E 'is not set|"e":"error"' "$trace" | head -3)
  if [ $status -ne 0 ]; then
    failed=$((failed + 1))
    echo "FAILED: level $level: run exits $status: $(head -3 "$work/err$level")"
  elif [ -n "$faults" ]; then
    failed=$((failed + 1))
    echo "FAILED: level $level stops a script operation:"
    echo "$faults"
  elif ! grep -qF '"e":"active","obj":"/Levels/Level'"$level"'"' "$trace"; then
    failed=$((failed + 1))
    echo "FAILED: level $level: its objects were never shown"
  else
    passed=$((passed + 1))
    echo "ok: level $level starts and hands over without a fault"
  fi
done
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
