#!/usr/bin/env bash
# A timed level whose time runs out: level 8 allows 300 s. Skipped at once, the
# countdown starts with the skip and the fail panel shows 300 s later, with exactly
# one interstitial shown; not skipped, it starts when the 20 s cut scene ends.
# Usage: level_timer_test.sh EXPECTING_BINARY CONTENT_DIR
set -u
bin=$1
content=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
label='"obj":"/Levels/Level8/LevelTimer/Box/Time"'
shows='"format":"interstitial","op":"show"'
panel='"e":"active","obj":"/Canvas/FailPenal".*"v":true'

# 1. Skipped: from the skip at 1/30 s the time is out after 300 game seconds.
cat >"$work/skip.txt" <<'SCRIPT'
frames 2
click @Game_Play.SkipOk
wait 299.9
# still playing here
wait 2
SCRIPT
"$bin" run --content "$content" --data-dir "$work/d1" --scene Gameplay --set Levels=8 --script "$work/skip.txt" \
  --trace "$work/skip.jsonl" >/dev/null 2>"$work/skip.err" || fail "the skipped run exits $? ($(tail -2 "$work/skip.err"))"
t=$work/skip.jsonl
grep -q "$label"'.*"v":"05:00"' "$t" || fail "the label never read 05:00"
grep -q "$label"'.*"v":"04:59"' "$t" || fail "the label never read 04:59"
at=$(grep -m1 "$panel" "$t" | sed 's/.*"t":\([0-9.]*\).*/\1/')
[[ -n $at ]] || fail "the fail panel never showed"
[[ -n $at ]] && ! awk -v t="$at" 'BEGIN { exit !(t > 300.0 && t < 300.2) }' && fail "the fail panel showed at $at s, not 300 s after the skip"
n=$(grep -c "$shows" "$t")
[[ $n == 1 ]] || fail "$n interstitials shown, not 1"
grep "$label" "$t" | tail -1 | grep -q '"v":"00:00"' || fail "the label does not end at 00:00"
grep -q '"e":"error"' "$t" && fail "a script operation was stopped: $(grep -m1 '"e":"error"' "$t")"

# 2. Not skipped: the cut scene's 20 s first, so nothing yet at 319 s.
"$bin" run --content "$content" --data-dir "$work/d2" --scene Gameplay --set Levels=8 --seconds 319.5 \
  --trace "$work/wait.jsonl" >/dev/null 2>&1 || fail "the waiting run exits $?"
grep -q "$panel" "$work/wait.jsonl" && fail "without the skip the time ran out before 320 s"
grep -q "$label"'.*"v":"00:00"' "$work/wait.jsonl" || fail "without the skip the label never reached 00:00"
"$bin" run --content "$content" --data-dir "$work/d3" --scene Gameplay --set Levels=8 --seconds 321 \
  --trace "$work/wait2.jsonl" >/dev/null 2>&1 || fail "the second waiting run exits $?"
grep -q "$panel" "$work/wait2.jsonl" || fail "without the skip the time did not run out by 321 s"
[[ $(grep -c "$shows" "$work/wait2.jsonl") == 1 ]] || fail "without the skip: not exactly one interstitial"

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "level timer: time-out after the skip and after the cut scene, one interstitial each"
