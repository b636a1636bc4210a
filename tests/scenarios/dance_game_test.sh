#!/usr/bin/env bash
# The dance game on the gameplay scene's own stage (the gym of level 5), shown from
# the level start in a copy of the content, played through the buttons' pointer down
# and up as a person holds them:
#  1. jazz and hip-hop held together fill one bar (jazz dances) and finish together;
#     folk and Irish follow; the level completes once, 3 s after the last dance, and
#     pays 250 coins once;
#  2. the built-in player holds the four dances to the completion panel by itself.
# Usage: dance_game_test.sh EXPECTING_BINARY CONTENT_DIR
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
cp -r "$content" "$work/content"
scene=$work/content/scenes/Gameplay.json
sed -i 's|{"name": "DanceStage", "active": false,|{"name": "DanceStage",|' "$scene"
grep -q '{"name": "DanceStage", "scripts"' "$scene" || { echo "FAIL: no dance stage to show in $content"; exit 1; }
stage=/Levels/Level5/DanceStage/Hud

cat >"$work/dance.txt" <<SCRIPT
frames 2
click @Game_Play.SkipOk
down $stage/jazzButton
down $stage/hiphopButton
frames 333
# not yet: 333 frames fill 0.999
frames 1
up $stage/jazzButton
up $stage/hiphopButton
frames 30
down $stage/irishButton
frames 200
up $stage/irishButton
# released early: the progress is lost
frames 2
down $stage/irishButton
frames 340
up $stage/irishButton
down $stage/flokButton
frames 340
up $stage/flokButton
wait 2.9
# the level completes 3 s after the last dance
wait 0.2
wait 5
SCRIPT
"$bin" run --content "$work/content" --data-dir "$work/d1" --scene Gameplay --set Levels=5 --set Coins=100 \
  --script "$work/dance.txt" --trace "$work/dance.jsonl" >/dev/null 2>"$work/dance.err" ||
  fail "the dance run exits $? ($(tail -2 "$work/dance.err"))"
t=$work/dance.jsonl
frame_of() { grep -m1 "$1" "$t" | sed 's/.*"f":\([0-9]*\).*/\1/'; }
line_frame() { grep -m1 "\"e\":\"input\",\"line\":$1," "$t" | sed 's/.*"f":\([0-9]*\).*/\1/'; }
jazz_off=$(frame_of "\"obj\":\"$stage/jazzButton\".*\"v\":false")
hiphop_off=$(frame_of "\"obj\":\"$stage/hiphopButton\".*\"v\":false")
[[ -n $jazz_off && $jazz_off == "$hiphop_off" ]] || fail "jazz and hip-hop did not finish in one frame ($jazz_off, $hiphop_off)"
held=$(line_frame 3)
# The frame of the press fills first, so the 334th filling frame is 333 frames later.
[[ -n $jazz_off && -n $held ]] && (( jazz_off - held != 333 )) && fail "the bar took $((jazz_off - held + 1)) frames, not 334"
grep -q '"anim".*"play":"Hiphop"' "$t" && fail "hip-hop danced while jazz was held too"
grep -q '"anim".*"play":"jazz"' "$t" || fail "jazz never danced"
for b in irishButton flokButton; do
  grep -q "\"obj\":\"$stage/$b\".*\"v\":false" "$t" || fail "$b was never finished"
done
last=$(frame_of "\"obj\":\"$stage/flokButton\".*\"v\":false")
done_at=$(frame_of '"e":"active","obj":"/Canvas/CompletePenal".*"v":true')
[[ -n $done_at && -n $last ]] && (( done_at - last != 180 )) && fail "completed $((done_at - last)) frames after the last dance, not 180"
[[ -n $done_at ]] || fail "the level never completed"
n=$(grep -c '"key":"Coins"' "$t")  # the --set of 100, then the reward
[[ $n == 2 ]] || fail "the coins were written $((n - 1)) times by the game"
grep -q '"key":"Coins","type":"int","v":350' "$t" || fail "the reward is not 250 coins"
grep -q '"e":"error"' "$t" && fail "a script operation was stopped: $(grep -m1 '"e":"error"' "$t")"

# 2. The built-in player on the same stage.
out=$("$bin" autoplay --content "$work/content" --data-dir "$work/d2" --level 5 --trace "$work/auto.jsonl" 2>"$work/auto.err")
status=$?
[[ $status == 0 ]] || fail "autoplay exits $status: $(tail -2 "$work/auto.err")"
grep -q 'Coins 250 Unlock 6' <<<"$out" || fail "autoplay did not end with Coins 250 Unlock 6: $out"
for b in jazzButton flokButton hiphopButton irishButton; do
  grep -q "\"cmd\":\"down Dance.$b\"" "$work/auto.jsonl" || fail "autoplay never held $b"
done

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "dance game: one bar for two held dances, completion once 3 s after the last; autoplay dances"
