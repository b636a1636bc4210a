#!/usr/bin/env bash
# The built-in player plays one of the levels of the hospital and the pharmacy from
# the menu to its completion panel on a fresh store, as a player would: walks, drives,
# the action button, the talk buttons one line per tap, the scan button. The level
# pays 250 coins and opens the next one.
#   2: the wardrobe, the drive to the hospital, the nurse and the doctor
#   3: the scan and the doctor reading the report
#   4: the drive to the pharmacy, the pharmacist, the drive home, the phone call
# Usage: autoplay_hospital_levels_test.sh EXPECTING_BINARY CONTENT_DIR LEVEL
set -u
bin=$1
content=$2
level=$3
source "$(dirname "$0")/lib.sh"
# The text note's lines as the player sees them: the last text of each frame in which it
# changed, in order, one per line, a line left as it was not repeated (a talk press sets
# lines 2 to k in turn and leaves line k; the closing press sets 2 to L once more).
notes() {
  grep '"e":"text","obj":"/Canvas/TextNotePanel/TextNote"' "$work/trace" |
    sed 's/^{"f":\([0-9]*\),.*"v":"\(.*\)"}$/\1\t\2/' |
    awk -F'\t' 'NR > 1 && $1 != f { print v } { f = $1; v = $2 } END { if (NR) print v }' | uniq
}
# NAME LINE...: these lines follow one another in the text note.
in_order() {
  local name=$1
  shift
  printf '%s\n' "$@" >"$work/want"
  if notes | grep -qxF -f "$work/want" && [ "$(notes | grep -xF -f "$work/want")" = "$(cat "$work/want")" ]; then
    ok "$name"
  else
    bad "$name: the text note showed $(notes | tr '\n' '|')"
  fi
}

"$bin" autoplay --content "$content" --level "$level" --data-dir "$work/data" --trace "$work/trace" >"$work/out" 2>"$work/err"
status=$?
if [ "$status" -eq 0 ]; then ok "autoplay --level $level exits 0"; else bad "autoplay --level $level exits $status: $(tail -2 "$work/err")"; fi
has "the completion line says what it wrote" "$work/out" "completed level $level"
has "the completion line's figures" "$work/out" "Coins 250 Unlock $((level + 1))"
key_is Coins 250
key_is Unlock $((level + 1))
key_is Levels "$level"
has "the level button of the menu" "$work/trace" "\"cmd\":\"click @Main_Menu.SelelctLevel($level)\""

case $level in
  2)
    has "walked to the wardrobe" "$work/trace" '"cmd":"walk PlayerHandler.Level3TriggerPoint1"'
    has "drove to the hospital" "$work/trace" '"cmd":"drive PlayerHandler.Level3TriggerPoint3"'
    has "tapped the nurse's talk button" "$work/trace" '"cmd":"click PlayerHandler.NurseTalkButton"'
    has "tapped the doctor's talk button" "$work/trace" '"cmd":"click PlayerHandler.TalkButtonDoctor"'
    in_order "the nurse's dialogue, one line a tap" "Hello!" "Nurse: what may i help you mam!" \
      "Mother: i have an appoinment of 11 pm kindly process it " \
      " Nurse: Okay take the reciept and go to the Doctor" " Mother: Thanks you So much" \
      "Nurse:Welcome Mam! its my duty" "Mother: Okay i have a nice day" "Reach the Doctor"
    in_order "the doctor's dialogue, one line a tap" "Hello Doctor!" "Doctor: How can i help you mam!" \
      "Mother: Actully! i am feeling nausea and a bit dizzy in the morning" \
      " Doctor: Okay i am writting some test go to the CT Scane Department" \
      " Mother: Okay! Sir Thanks for you " \
      "Doctor: Ok mam, i wrote a some medience for recovery and feel better after he take the mediciene" \
      "Mother: Thanks Doctor nice to meet you"
    ;;
  3)
    has "walked to the scan room" "$work/trace" '"cmd":"walk PlayerHandler.Level4TriggerPoint1"'
    has "tapped the scan button" "$work/trace" '"cmd":"click PlayerHandler.UltraSoundButton"'
    # The end of the scan's clip hands back to the mission, which lights the doctor 6 s on.
    has "the scan ended by its clip" "$work/trace" '"method":"ActiveAfterUlterMachineMother","delay":6'
    has "walked to the doctor" "$work/trace" '"cmd":"walk PlayerHandler.Level4TriggerPoint2"'
    in_order "the report dialogue, one line a tap" "Hello Doctor!" "Doctor: So let me check the report!" \
      "Mother: nice! I hope everything is right" " Doctor: oh i see a good news " \
      " Mother: what is the good news for me?" "Doctor: You are having a baby!please buy these medicines" \
      "Mother: Thanks Doctor nice to meet you"
    ;;
  4)
    has "drove to the pharmacy" "$work/trace" '"cmd":"drive PlayerHandler.Level5TriggerPoint2"'
    has "tapped the pharmacist's talk button" "$work/trace" '"cmd":"click PlayerHandler.PharmacyTalkButton"'
    has "drove home" "$work/trace" '"cmd":"drive PlayerHandler.Level5TriggerPoint5"'
    has "walked to the phone" "$work/trace" '"cmd":"walk PlayerHandler.Level5TriggerPoint6"'
    in_order "the pharmacist's dialogue, one line a tap" "Mother:Hello!" "ShopKipper: Am Fine! Mam." \
      "Mother: OK! I Want to buy Some Medicines!" " ShopKipper: Sure,Mam please Show me the reciept" \
      " Mother:Okay" "ShopKipper: Okay!Please Wait" "Mother:Nice Tell me Total Amount " \
      'ShopKipper: Mam Only 200$' "Mother: Thanks You so much" "Oh So nice Hurry Up,Reach the Car" \
      "Hurry Up Go to Home!" "Reach the Home!"
    in_order "the husband's dialogue, one line a tap" "Hello!" "Husband: Am Fine!." \
      "Mother: OK! I have a good news for you" \
      " Husband: Amazing what is the good news hurry up tell him " \
      " Mother: I am having expect a baby in comming Month " "Husband: Waho! i am coming Home " \
      "Mother:Okay am waiting for you and pick up the child from the school" "Husband: Sure" "Mother: Thanks!"
    ;;
esac

has "the completion panel" "$work/trace" '"obj":"/Canvas/CompletePenal","ref":["Level_Manager.CompletePenal"],"v":true'
no_script_faults "$work/trace"
no_missing_calls "$work/trace"
no_logged_errors "$work/trace"

finish
