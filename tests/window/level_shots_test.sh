#!/usr/bin/env bash
# `expecting play` without a screen, four career levels played from the gameplay
# scene as a person would, for their screenshots: a dialogue (level 3: the doctor's
# talk button and a line), the scan (level 7: the ultrasound picture on the machine's
# monitor, once the doctor has pressed SHOW PICTURE), the delivery (level 8: the birth
# that ends it) and the dance game (level 5's second chain, which ends in it). They
# run at once, in the background; level 8 takes about two minutes of real time and
# level 5 about three (the game runs on the clock). `until` waits for what a shot
# should show and a shot follows it by a few frames, not by a time counted in frames:
# a slow machine, whose frames are longer, takes each shot at the same point of the
# level.
#   level_shots_test.sh EXPECTING PNG_PROBE CONTENT_DIR [DOCS_DIR]
# With DOCS_DIR the screenshots are copied there as well.
set -u
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
exe=$(realpath "$1") probe=$(realpath "$2") content=$(realpath "$3") docs=${4:+$(realpath -m "$4")}
source "$here/lib.sh"

source "$here/png.sh"

# No ad covers what the shots look at: none ever fills.
printf '{"ads": {"mediation": {"all": {"fill": 0}}, "network": {"all": {"fill": 0}}}}\n' >"$work/noads.json"

cat >"$work/level3.txt" <<'SCRIPT'
wait 0.5
click @Game_Play.SkipOk
walk PlayerHandler.Level4TriggerPoint1
wait 0.3
click Game_Play.ActionPerformButton
until PlayerHandler.UltraSoundButton 10    # a fade, then the mother on the scan bed
click PlayerHandler.UltraSoundButton
frames 5
until PlayerHandler.Level4TriggerPoint2 40  # the scan, then the report in her hand
walk PlayerHandler.Level4TriggerPoint2
wait 0.3
click Game_Play.ActionPerformButton
until PlayerHandler.DoctorTalkButton 10     # the doctor's office
click PlayerHandler.DoctorTalkButton
frames 5
# screenshot dialogue: the doctor's line and the talk button
click PlayerHandler.DoctorTalkButton
SCRIPT

cat >"$work/level7.txt" <<'SCRIPT'
wait 0.5
click @Game_Play.SkipOk
walk PlayerHandler.Level8TriggerPoint1
wait 0.3
click Game_Play.ActionPerformButton
until PlayerHandler.NurseAppoinmentTalkButton 10  # the nurse on the phone: six lines, then the close
click PlayerHandler.NurseAppoinmentTalkButton
click PlayerHandler.NurseAppoinmentTalkButton
click PlayerHandler.NurseAppoinmentTalkButton
click PlayerHandler.NurseAppoinmentTalkButton
click PlayerHandler.NurseAppoinmentTalkButton
click PlayerHandler.NurseAppoinmentTalkButton
click PlayerHandler.NurseAppoinmentTalkButton
walk PlayerHandler.Level8TriggerPoint2
wait 0.3
click Game_Play.ActionPerformButton
wait 3.5                                          # into the car
drive PlayerHandler.Level8TriggerPoint3
until PlayerHandler.Level8TriggerPoint4 10        # the drop-off at the hospital
walk PlayerHandler.Level8TriggerPoint4
wait 0.3
click Game_Play.ActionPerformButton
until PlayerHandler.UltraPicChangeButton 10       # the mother on the scanner's bed
click PlayerHandler.UltraPicChangeButton
frames 5
# screenshot scan: the ultrasound picture on the machine's monitor
wait 0.1
SCRIPT

cat >"$work/level8.txt" <<'SCRIPT'
wait 0.5
click @Game_Play.SkipOk
walk PlayerHandler.Level9TriggerPoint1
wait 0.3
click Game_Play.ActionPerformButton
wait 3.5                                    # into the car
drive PlayerHandler.Level9TriggerPoint2
until PlayerHandler.Level9TriggerPoint3 10  # the drop-off at the hospital
walk PlayerHandler.Level9TriggerPoint3
wait 0.3
click Game_Play.ActionPerformButton
until OperationNurse.ChildCamera 60         # the patient room, the nurse's walk, the birth
frames 5
# screenshot delivery: the baby shown at the end of the level
wait 0.1
SCRIPT

# The dance game where level 5's second chain hands over to it: the drives to the
# school, the pet shop and the gym, the walk to the dance class; jazz held, the bar
# half full. Started first: at about three minutes it is the longest run.
cat >"$work/level5.txt" <<'SCRIPT'
wait 0.5
click @Game_Play.SkipOk
walk PlayerHandler.Level6TriggerPoint1
wait 0.3
click Game_Play.ActionPerformButton
wait 3.5                                    # into the car
drive PlayerHandler.Level6TriggerPoint2
until PlayerHandler.Level6TriggerPoint3 10  # the child in the car
drive PlayerHandler.Level6TriggerPoint3
wait 0.3
click Game_Play.ActionPerformButton
until PlayerHandler.TalkPetShopButton 10    # the shopkeeper's counter
click PlayerHandler.TalkPetShopButton
click PlayerHandler.TalkPetShopButton
click PlayerHandler.TalkPetShopButton
click PlayerHandler.TalkPetShopButton
click PlayerHandler.TalkPetShopButton
drive /Levels/Level5/GymZone
until PlayerHandler.Level6TriggerPoint4 10  # the drop-off at the gym
walk PlayerHandler.Level6TriggerPoint4
until Dance.jazzButton 5                    # the dance class
down Dance.jazzButton
wait 3
# screenshot dance: jazz held, the bar half full
up Dance.jazzButton
SCRIPT
play --data-dir "$work/level5" --scene Gameplay --set Accept=1 --set Levels=5 --chain second \
  --config "$work/noads.json" --script "$work/level5.txt" --quit-after-script --seconds 500 \
  --screenshot "line:$(grep -n '^# screenshot dance' "$work/level5.txt" | cut -d: -f1):$work/dance.png" \
  --trace "$work/level5.trace" >"$work/level5.log" 2>&1 &
dance_pid=$!

shot_at() { grep -n "^# screenshot $2\b" "$work/$1.txt" | cut -d: -f1; }
declare -A pids
for run in level3:dialogue level7:scan level8:delivery; do
  level=${run%%:*} shots=()
  IFS=: read -ra names <<<"${run#*:}"
  for shot in "${names[@]}"; do shots+=(--screenshot "line:$(shot_at "$level" "$shot"):$work/$shot.png"); done
  play --data-dir "$work/$level" --scene Gameplay --set Accept=1 --set "Levels=${level#level}" \
    --config "$work/noads.json" --script "$work/$level.txt" --quit-after-script --seconds 500 \
    "${shots[@]}" --trace "$work/$level.trace" >"$work/$level.log" 2>&1 &
  pids[$level]=$!
done
for level in level3 level7 level8; do
  wait "${pids[$level]}"
  status=$?
  [[ $status == 0 ]] || fail "$level run exited $status ($(grep -v '^error: \|NO_FILL\|No fill\|Retrying\|False_' "$work/$level.log" | tail -3))"
done

wait "$dance_pid" || fail "level5 run exited $? ($(grep -v '^error: \|NO_FILL\|No fill\|Retrying\|False_' "$work/level5.log" | tail -3))"
expect_png "$work/dance.png" 1280 720
grep -q '"e":"active","obj":"/Levels/Level5/DanceStage",.*"v":true' "$work/level5.trace" ||
  fail "level 5's second chain did not show the dance stage"
grep -q '"e":"active","obj":"/Canvas/CF2Control",.*"v":false' "$work/level5.trace" ||
  fail "the walking controls stayed on over the dance game"
grep -q '"e":"anim","obj":"/Levels/Level5/DanceStage/Dancer".*"play":"jazz"' "$work/level5.trace" ||
  fail "the child never danced jazz"

expect_png "$work/dialogue.png" 1280 720
grep -q '"e":"text","obj":"/Canvas/TextNotePanel/TextNote".*"v":"Doctor: So let me check the report!"' "$work/level3.trace" ||
  fail "level 3 did not show the doctor's line"
grep -q '"e":"active","obj":"/Levels/Level3/DummyUltraMachineCamera".*"v":true' "$work/level3.trace" ||
  fail "level 3 did not start the scan"
expect_png "$work/scan.png" 1280 720
grep -q '"e":"active","obj":"/Levels/Level7/UltraMachineAnim".*"v":true' "$work/level7.trace" ||
  fail "level 7 did not show the ultrasound picture"
grep -q '"v":"Doctor! I think Your Baby Looking Good and Healthy"' "$work/level7.trace" ||
  fail "level 7 did not show the doctor's word on the picture"
expect_png "$work/delivery.png" 1280 720
grep -q '"v":"Doctor! Congratulation Mother You born a Sweet Baby Boy"' "$work/level8.trace" ||
  fail "level 8 did not show the birth"
for a in dialogue scan delivery; do
  for b in dialogue scan delivery; do
    [[ $a < $b && -s $work/$a.png && -s $work/$b.png ]] && cmp -s "$work/$a.png" "$work/$b.png" && fail "$a and $b are the same picture"
  done
done

if [[ -n $docs ]]; then
  mkdir -p "$docs"
  for s in dialogue scan delivery; do [[ -f $work/$s.png ]] && cp "$work/$s.png" "$docs/screenshot-$s.png"; done
  [[ -f $work/dance.png ]] && cp "$work/dance.png" "$docs/screenshot-dance.png"
fi
if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "ok"
