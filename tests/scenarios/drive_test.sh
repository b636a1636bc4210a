#!/usr/bin/env bash
# Driving through the input script on the flat drive ground (tests/engine/fixtures/drive):
# `drive` takes the car along the roads into the zone with its own controller, the
# same way every run; it fails at once while the character walks, and after 120
# seconds of game time when the zone cannot be reached.
# The built-in player drives level 1 of the game through the same verb.
# Usage: drive_test.sh EXPECTING_BINARY FIXTURE_DIR CONTENT_DIR
set -u
bin=$1
fixture=$2
content=$3
source "$(dirname "$0")/lib.sh"

"$bin" check "$fixture" >"$work/c" 2>&1
expect_status "check of the drive ground" 0 $?

printf 'wait 1\ndrive /Zone\nwait 1\n' >"$work/drive.script"
"$bin" run --content "$fixture" --scene Drive --script "$work/drive.script" --trace "$work/t1" 2>"$work/e1"
expect_status "drive to the zone" 0 $?
has "the car enters the zone" "$work/t1" '"e":"trigger","op":"enter","rig":"/Player/Car","zone":"/Zone"'
enter_t=$(grep -F '"zone":"/Zone"' "$work/t1" | head -1 | sed 's/.*"t":\([0-9.]*\).*/\1/')
if awk -v t="$enter_t" 'BEGIN { exit !(t > 5 && t < 30) }'; then
  ok "110 m of road in $enter_t s"
else
  bad "the car reached the zone at t=$enter_t"
fi
if grep -qF '"e":"move","obj":"/Player/Car"' "$work/t1"; then bad "the car was teleported"; else ok "no teleport"; fi
"$bin" run --content "$fixture" --scene Drive --script "$work/drive.script" --trace "$work/t2" 2>/dev/null
if cmp -s "$work/t1" "$work/t2"; then ok "two drives give the same trace"; else bad "the drive traces differ"; fi

printf 'drive /Zone\n' >"$work/walking.script"
"$bin" run --content "$fixture" --scene Walking --script "$work/walking.script" --trace "$work/t3" 2>"$work/e3"
expect_status "drive while walking" 1 $?
has "drive while walking says why" "$work/e3" 'line 1: the car is not the live rig: /Mother is walking'
if [ "$(tail -1 "$work/t3" | sed 's/{"f":\([0-9]*\),.*/\1/')" = 0 ]; then ok "it fails at once"; else bad "it failed late: $(tail -1 "$work/t3")"; fi

printf 'drive /Sky\n' >"$work/sky.script"
"$bin" run --content "$fixture" --scene Drive --script "$work/sky.script" --trace "$work/t4" 2>"$work/e4"
expect_status "drive to a zone out of reach" 1 $?
has "out of reach says why" "$work/e4" 'line 1: did not reach /Sky within 120 seconds of game time'

# Level 1: the school drop and the store's drop-off switch their zones off as the car
# enters them, and the home zone goes: each counts as reached.
"$bin" autoplay --content "$content" --level 1 --trace "$work/t5" >"$work/o5" 2>"$work/e5"
expect_status "autoplay --level 1" 0 $?
has "level 1 completes" "$work/o5" 'Coins 250 Unlock 2'
has "autoplay drove to school" "$work/t5" '"cmd":"drive PlayerHandler.Level2TriggerChildDrop"'
has "the car entered the school zone" "$work/t5" '"rig":"/Player/PlayerCar","zone":"/Levels/Level1/Zones/Level2TriggerChildDrop"'
has "autoplay drove home" "$work/t5" '"cmd":"drive PlayerHandler.HomeTrigger"'

finish
