#!/usr/bin/env bash
# The built-in player plays one of the late career levels (index 5 to 9) from the
# menu to its completion panel on a fresh store, as a person would: it walks, drives,
# presses the action button, holds the exercise buttons and presses the talk buttons.
# The level pays 250 coins and opens the next one. Each level also names a few
# moves and texts that show it went the level's own way.
# Usage: autoplay_late_levels_test.sh EXPECTING_BINARY CONTENT_DIR LEVEL
set -u
bin=$1
content=$2
level=$3
source "$(dirname "$0")/lib.sh"

"$bin" autoplay --content "$content" --level "$level" --data-dir "$work/data" --trace "$work/trace" \
  >"$work/out" 2>"$work/err"
status=$?
if [ "$status" -eq 0 ]; then ok "autoplay --level $level exits 0"; else bad "autoplay --level $level exits $status: $(tail -2 "$work/err")"; fi
has "the completion line says what it wrote" "$work/out" "completed level $level"
key_is Coins 250
key_is Unlock $((level + 1))
key_is Levels "$level"
cmd "the level button of the menu" "click @Main_Menu.SelelctLevel($level)"
has "the completion panel" "$work/trace" '"obj":"/Canvas/CompletePenal","ref":["Level_Manager.CompletePenal"],"v":true'

case "$level" in
  5)
    cmd "walked to the car" "walk PlayerHandler.Level6TriggerPoint1"
    cmd "drove to the school" "drive PlayerHandler.Level6TriggerPoint2"
    cmd "drove home" "drive PlayerHandler.Level6TriggerPoint3"
    cmd "walked to the TV lounge" "walk PlayerHandler.Level6TriggerPoint4"
    note "Go to the School"
    note "Now Reach the Tv Lounch"
    ;;
  6)
    cmd "walked to the medicine" "walk PlayerHandler.Level7TriggerPoint1"
    cmd "held the first exercise button" "down PlayerHandler.ExcersiceButton"
    cmd "held the second exercise button" "down PlayerHandler.ExcersiceButton2"
    cmd "walked to the bedroom" "walk PlayerHandler.Level7TriggerPoint4"
    note "Great Now take Another Excersice"
    note "Well Done! Now,Reach the Dinning Table"
    note "Take rest! reach the bedroom"
    ;;
  7)
    cmd "walked to the phone" "walk PlayerHandler.Level8TriggerPoint1"
    cmd "talked to the nurse" "click PlayerHandler.NurseAppoinmentTalkButton"
    cmd "drove to the hospital" "drive PlayerHandler.Level8TriggerPoint3"
    cmd "walked to the scanner" "walk PlayerHandler.Level8TriggerPoint4"
    cmd "showed the scan picture" "click PlayerHandler.UltraPicChangeButton"
    note "Mother: Okay! Nurse Come to the Hopital at this time"
    note "Doctor! I think Your Baby Looking Good and Healthy"
    ;;
  8)
    cmd "drove to the hospital" "drive PlayerHandler.Level9TriggerPoint2"
    cmd "walked to the patient room" "walk PlayerHandler.Level9TriggerPoint3"
    note "Doctor! Hurry Up Staff, patient Condition he very critical"
    note "Doctor! Congratulation Mother You born a Sweet Baby Boy"
    ;;
  9)
    cmd "walked to the car" "walk PlayerHandler.Level10TriggerPoint1"
    cmd "drove home" "drive PlayerHandler.Level10TriggerPoint2"
    note "Now Go to home"
    ;;
esac

no_script_faults "$work/trace"
no_missing_calls "$work/trace"
no_logged_errors "$work/trace"

finish
