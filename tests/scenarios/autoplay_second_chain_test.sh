#!/usr/bin/env bash
# The built-in player plays a level's second task chain (--chain second: the content's
# zones tagged for it) from the menu to the completion panel on a fresh store, as a
# person would: it walks, drives, presses the action, talk and hold buttons. The level
# pays 250 coins and opens the next one, as the first chain does. Each level also names
# the zones, texts and task methods that show it went the second chain's way.
# Usage: autoplay_second_chain_test.sh EXPECTING_BINARY CONTENT_DIR LEVEL
set -u
bin=$1
content=$2
level=$3
source "$(dirname "$0")/lib.sh"
task() { has "$1 ran" "$work/trace" "\"e\":\"call\",\"obj\":\"/Player\",\"script\":\"PlayerHandler\",\"method\":\"$1\""; }
tag() { has "a zone tagged \"$1\" was entered" "$work/trace" "\"tag\":\"$1\""; }

"$bin" autoplay --content "$content" --level "$level" --chain second --data-dir "$work/data" --trace "$work/trace" \
  >"$work/out" 2>"$work/err"
status=$?
if [ "$status" -eq 0 ]; then ok "autoplay --level $level --chain second exits 0"; else bad "autoplay --level $level --chain second exits $status: $(tail -2 "$work/err")"; fi
has "the completion line says what it wrote" "$work/out" "completed level $level"
key_is Coins 250
key_is Unlock $((level + 1))
has "the completion panel" "$work/trace" '"obj":"/Canvas/CompletePenal","ref":["Level_Manager.CompletePenal"],"v":true'

case "$level" in
  2)
    tag MotherCloth; tag VacumePick; tag WashDish; tag TrashPick; tag TrashDrop
    task VacumePickWait; task DishObjectOn; task TrashDropWait
    has "the vacuum handed back" "$work/trace" "\"method\":\"GarbageDone\",\"missing\":false"
    note "Well Done Now Go to the Kitchen and wash Some Dishis"
    hasnt "no drive to the hospital" "$work/trace" '"method":"CarActive"'
    ;;
  4)
    tag Lunch; tag LunchPick; tag LunchServe
    task LunchBakingWait; task LunchServeWait
    note "WellDone Now Pick Up the Child He Is Waiting For You"
    note "Child Take Lunch And prepare your Home Work"
    hasnt "no pharmacy" "$work/trace" '"method":"PharmacyWait"'
    ;;
  5)
    tag ChildPick; tag DogPick; tag ShopingDrop
    task PetPurchaseWait
    cmd "talked to the shopkeeper" "click PlayerHandler.TalkPetShopButton"
    cmd "drove to the gym" "drive /Levels/Level5/GymZone"
    note "Mom: Hello! How Are You"
    note "Hury,up Go Inside the Gym"
    # After the drop-off the gym's zone leads to the dance class; its stage shows once
    # the father is there, and the four dances complete the level, once.
    t=$work/trace
    frame() { grep -m1 -E -- "$1" "$t" | sed 's/^{"f":\([0-9]*\),.*/\1/'; }
    dropped=$(frame '"obj":"/Levels/Level5/Zones/Level6TriggerPoint4","ref":.*,"v":true')
    reached=$(frame '"zone":"/Levels/Level5/Zones/Level6TriggerPoint4/DanceClass"')
    stage=$(frame '"obj":"/Levels/Level5/DanceStage","ref":.*,"v":true')
    if [[ -n $dropped && -n $reached && $stage == "$reached" ]] && ((dropped < reached)); then
      ok "the stage shows when the father reaches the dance class after the drop-off (frames $dropped, $stage)"
    else
      bad "the stage shows at frame '$stage': the gym's zone lit at '$dropped', reached at '$reached'"
    fi
    note "Hold each Dance Button until the Bar is Full"
    for b in jazzButton flokButton hiphopButton irishButton; do
      cmd "held $b" "down Dance.$b"
      has "the $b dance was done" "$t" "\"obj\":\"/Levels/Level5/DanceStage/Hud/$b\",\"ref\":[\"Dance.$b\"],\"v\":false"
    done
    has "the dances complete the level" "$t" '"script":"Dance","method":"Complete","missing":false'
    n=$(grep -c '"obj":"/Canvas/CompletePenal","ref":\["Level_Manager.CompletePenal"\],"v":true' "$t")
    [[ $n == 1 ]] && ok "the level completes once" || bad "the completion panel was shown $n times"
    n=$(grep -c '"op":"set","key":"Coins"' "$t")
    [[ $n == 1 ]] && ok "the coins are paid once" || bad "the coins were written $n times"
    hasnt "the lounge never lights" "$t" '"tag":"TvLounch"'
    hasnt "the lounge never completes the level" "$t" '"script":"PlayerHandler","method":"Complete"'
    ;;
  6)
    tag BackHome; tag Home
    task BackHomeWait
    cmd "drove home" "drive PlayerHandler.Level7TriggerPoint2"
    note "Hurry Up Dad Back To Home"
    note "God Job"
    ;;
  7)
    tag MotherCloth1; tag MomSleep; tag GirlCloth; tag GirlSleep
    task MotherClothChangeWait; task MomSleepWait; task GirlClothChange; task GirlSleepWait
    note "Go to the Room and take rest with Good Sleeping"
    # Level8FootSetp1 is lit twice: first towards the wardrobe, then, after the mother's
    # sleep, the daughter's way from the hall west to her room. It is turned in between.
    marker='"obj":"/Levels/Level7/Footsteps/Level8FootSetp1"'
    moved=$(grep -nF "$marker" "$work/trace" | grep '"e":"move"')
    lit=$(grep -nF "$marker" "$work/trace" | grep '"v":true')
    at=$(sed 's/.*"pos":\[\([-0-9.]*\),.*/\1/' <<<"$moved")
    if [ -n "$moved" ] && [ "$(wc -l <<<"$moved")" = 1 ] && [ "$(wc -l <<<"$lit")" = 1 ] && [ "${moved%%:*}" -lt "${lit%%:*}" ] &&
      awk -v x="$at" 'BEGIN { exit !(x < -86) }'; then
      ok "the bedtime's first marker is turned towards the daughter's room (x $at) before it is lit again"
    else
      bad "the bedtime's first marker: moved [${moved:0:160}], lit [${lit:0:160}]"
    fi
    hasnt "no phone call" "$work/trace" '"method":"PhoneCallNurseWait"'
    # The wardrobe swaps outfit 0 for the night clothes (9): she starts this chain in
    # outfit 0, so only the night clothes are on once she has changed.
    body='"obj":"/Player/Mother/MotherBody/Outfit'
    night=$(grep -nF "${body}9\"" "$work/trace" | grep -m1 '"v":true' | cut -d: -f1)
    worn=$(head -n "${night:-0}" "$work/trace" | grep -F "$body" | grep -v "${body}9\"" |
      sed 's/.*Outfit\([0-9]*\)".*"v":\([a-z]*\).*/\1 \2/' | awk '{ on[$1] = $2 } END { for (k in on) if (on[k] == "true") print k }')
    if [ -n "$night" ] && [ -z "$worn" ]; then
      ok "the night clothes are the only outfit on after the wardrobe"
    else
      bad "outfits on beside the night clothes (line ${night:-none}): ${worn:-none}"
    fi
    ;;
  8)
    tag ChildBad; tag Patient
    task ChildBadWait; task PatientWaitEnd
    note "Doctor! Congratulation Mother You born a Sweet Baby Boy"
    hasnt "no drive" "$work/trace" '"method":"CarActive"'
    ;;
  9)
    tag DropChildEnd
    task DropChildEndWait
    hasnt "no drive" "$work/trace" '"method":"CarActive"'
    ;;
esac

no_script_faults "$work/trace"
no_missing_calls "$work/trace"
no_logged_errors "$work/trace"

finish
