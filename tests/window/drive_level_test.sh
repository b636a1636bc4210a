#!/usr/bin/env bash
# `expecting play` without a screen: a driving level (level 1: the house, the school
# run, the shop, the drive home) played from its cut scene to its completion panel
# with the keyboard alone, and again with a gamepad (SDL's virtual controller). The
# script's walk and drive go through the keys or the pad (`--walk-by`): the built-in
# driver decides where to go and its wishes reach the car only as held keys (W, S,
# A, D, Space) or as the pad's stick, triggers and X. The keys run also loses the
# window's focus during the cut scene, which stops the cut scene until it comes back.
# The two runs play at once, about two and a half minutes of real time each.
#   drive_level_test.sh EXPECTING CONTENT_DIR
set -u
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
exe=$(realpath "$1") content=$(realpath "$2")
source "$here/lib.sh"

# The level's steps, the same for both: PRESS is what a player presses for the HUD's
# action button, HORN the horn. `until` waits for what lights next, so a slow
# machine only makes the waits longer.
level1() {
  local press=$1 horn=$2
  for i in 1 2 3 4 5 6; do
    printf 'until PlayerHandler.Level2TriggerPoint%s 15\nwalk PlayerHandler.Level2TriggerPoint%s\n' "$i" "$i"
    printf 'until Game_Play.ActionPerformButton 5\n%s\n' "$press"
  done
  cat <<SCRIPT
until PlayerHandler.Level2TriggerChildDrop 15   # in the car
wait 0.5
$horn
drive PlayerHandler.Level2TriggerChildDrop
until PlayerHandler.ShopingMallTrigger 15
wait 0.5
drive PlayerHandler.ShopingMallTrigger
SCRIPT
  for zone in TrollerTrigger PurchaseItemTrigger ShopingOutTrigger; do
    printf 'until PlayerHandler.%s 15\nwalk PlayerHandler.%s\n' "$zone" "$zone"
    printf 'until Game_Play.ActionPerformButton 5\n%s\n' "$press"
  done
  cat <<SCRIPT
until PlayerHandler.HomeTrigger 15
wait 0.5
drive PlayerHandler.HomeTrigger
until Level_Manager.CompletePenal 15
wait 0.3
SCRIPT
}
{
  cat <<'SCRIPT'
frames 2
window focus-lost                   # during the cut scene: it stops
wait 1
window focus-gained                 # and goes on
wait 0.5
key Enter                           # SKIP
until Game_Play.PauseButton 5
SCRIPT
  level1 "key E" "key H"
} >"$work/keys.txt"
{
  cat <<'SCRIPT'
pad connect
wait 1                              # SDL takes a few frames to report the pad
pad a                               # SKIP (the pad is read once a frame: it comes a frame or two later)
until Game_Play.PauseButton 5
SCRIPT
  level1 "pad a" "pad y"
} >"$work/pad.txt"

mkdir -p "$work/config"  # no test ad over the HUD
printf '{"ads": {"mediation": {"all": {"fill": 0}}, "network": {"all": {"fill": 0}}}}\n' >"$work/config/noads.json"
for run in keys pad; do
  play --data-dir "$work/$run" --scene Gameplay --set Levels=1 --set Accept=1 --size 640x360 \
    --script "$work/$run.txt" --walk-by "$run" --quit-after-script --config "$work/config/noads.json" \
    --seconds 500 --trace "$work/$run.trace" >"$work/$run.log" 2>&1 &
  eval "${run}_pid=$!"
done

t_of() { grep -F "\"cmd\":\"$2\"" "$1" | head -1 | sed 's/.*"t":\([0-9.]*\),.*/\1/'; }
for run in keys pad; do
  pid_var="${run}_pid"
  wait "${!pid_var}"
  status=$?
  trace=$work/$run.trace
  [[ $status == 0 ]] || fail "level 1 by $run exited $status ($(tail -3 "$work/$run.log"))"
  grep -q '"e":"active","obj":"/Canvas/CompletePenal".*"v":true' "$trace" ||
    fail "level 1 by $run did not reach its completion panel"
  grep -q '"e":"pref","op":"set","key":"Coins","type":"int","v":250' "$trace" ||
    fail "level 1 by $run did not pay its 250 coins"
  for zone in Level2TriggerChildDrop ShopingMallTrigger HomeTrigger; do
    grep -q "\"e\":\"trigger\",\"op\":\"enter\",\"rig\":\"/Player/PlayerCar\",\"zone\":\"/Levels/Level1/Zones/$zone\"" \
      "$trace" || fail "by $run, the car never reached $zone"
  done
  # Driven, not carried: the car's every move is its own physics.
  grep -q '"e":"move","obj":"/Player/PlayerCar"' "$trace" && fail "by $run, the car was moved by hand"
  # The horn is the HUD's click sound, in the frame of its key or button.
  horn=$(grep -n -E '"cmd":"(key H|pad y)"' "$trace" | head -1 | cut -d: -f1)
  [[ -n $horn ]] && sed -n "$horn,\$p" "$trace" | head -3 | grep -q '"e":"audio","obj":"/Canvas".*"clip":"Click"' ||
    fail "by $run, the horn did not sound"
done

# The cut scene stopped while the window was away: the game clock stood, the cut
# scene's own timer did not fire early, and the sound was muted; coming back started
# the clock again with the skip button still there.
trace=$work/keys.trace
lost=$(t_of "$trace" "wait 1") back=$(t_of "$trace" "window focus-gained") skip=$(t_of "$trace" "key Enter")
[[ -n $lost && $lost == "$back" ]] || fail "the cut scene's clock ran while the window was away ($lost, then $back)"
awk -v a="$back" -v b="$skip" 'BEGIN { exit !(b - a > 0.3) }' || fail "the clock did not run again on return ($back, then $skip)"
grep -q '"e":"window","v":"away","muted":true' "$trace" || fail "the sound was not muted while away"
grep -q '"e":"window","v":"back","muted":false' "$trace" || fail "the sound did not come back"
grep -q '"e":"timescale","v":0' "$trace" || fail "losing the focus did not stop the game clock"
sed -n '/"cmd":"window focus-gained"/,$p' "$trace" | grep -q '"e":"timescale","v":1' ||
  fail "the game clock was not started again"
sed -n '/"cmd":"window focus-lost"/,/"cmd":"key Enter"/p' "$trace" | grep -q '"e":"active","obj":"/Canvas/Pause_Penal"' &&
  fail "the cut scene showed a pause panel"

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "ok"
