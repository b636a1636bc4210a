#!/usr/bin/env bash
# Free drive as a player meets it, headless: the way back to the menu from every
# panel of the free mode (the garage, the course panel, the free-drive HUD and the
# completion panel, after which the menu lifts the freeze and the mute), and the
# on-screen pedals driving the car through the input script's down/up.
# Usage: free_drive_panels_test.sh EXPECTING_BINARY CONTENT_DIR
set -u
bin=$1
content=$2
source "$(dirname "$0")/lib.sh"
run() {  # NAME SCENE SCRIPT [--set ...]: runs, the trace in $work/NAME.trace
  local name=$1 scene=$2 script=$3
  shift 3
  printf '%b' "$script" >"$work/$name.script"
  if "$bin" run --content "$content" --data-dir "$work/$name" --scene "$scene" --set Accept=1 "$@" \
    --script "$work/$name.script" --trace "$work/$name.trace" 2>"$work/$name.err"; then
    ok "$name runs"
  else
    bad "$name exits $?: $(tail -1 "$work/$name.err")"
  fi
}
has() {  # NAME TRACE PATTERN (a fixed string)
  if grep -qF -- "$3" "$work/$2.trace"; then ok "$1"; else bad "$1: no line with $3"; fi
}
# The last event of a kind that says V, after the first line with AFTER.
last_after() {  # TRACE AFTER PATTERN
  sed -n "/$2/,\$p" "$work/$1.trace" | grep -F -- "$3" | tail -1
}

# The garage's Back, and the course panel's Back (to the garage, then its Back).
run garage Menu 'wait 0.2\nclick @Main_Menu.Play\nclick @Main_Menu.FreeMode\nwait 1\nclick @BusSelection.back\nwait 0.2\n'
has "the garage's Back shows the main panel" garage '"e":"active","obj":"/Canvas/MainPanel","ref":["Main_Menu.Main_Penal","BusSelection._mainMenuPanel"],"v":true'
has "and puts the showroom away" garage '"e":"active","obj":"/Showroom","ref":["ShowWhileActive.Show[0]"],"v":false'
run course Menu 'wait 0.2\nclick @Main_Menu.Play\nclick @Main_Menu.FreeMode\nwait 1\nclick @BusSelection.select\nclick /Canvas/CoursePanel/BackButton\nwait 1\nclick @BusSelection.back\nwait 0.2\n'
if [[ $(grep -c '"e":"active","obj":"/Canvas/GaragePanel".*"v":true' "$work/course.trace") == 2 ]]; then
  ok "the course panel's Back opens the garage again"
else
  bad "the course panel's Back did not open the garage again"
fi
has "whose Back leads to the main panel" course '"e":"active","obj":"/Canvas/MainPanel","ref":["Main_Menu.Main_Penal","BusSelection._mainMenuPanel"],"v":true'

# The free-drive HUD's Menu button, while driving.
run hud FreeDrive 'wait 1\nclick /Canvas/MenuButton\nwait 11.5\n' --set SelectedLevels=2 --set SelectedCar=1
has "the HUD's Menu button loads the menu" hud '"e":"scene","name":"Menu","op":"opened"'

# The completion panel's Menu button, with the game frozen and muted.
run complete FreeDrive 'wait 0.5\nenter /Courses/Square/Finish\nwait 4.5\nclick /Canvas/CompletePanel/MenuButton\nwait 11.5\n'
has "the finish freezes the game" complete '"e":"timescale","v":0'
has "the completion panel's Menu button loads the menu" complete '"e":"scene","name":"Menu","op":"opened"'
case $(last_after complete '"name":"Menu","op":"opened"' '"e":"listener"') in
  *'"v":1}') ok "the menu turns the sound back on" ;;
  *) bad "the sound stays off in the menu" ;;
esac
case $(last_after complete '"name":"Menu","op":"loading"' '"e":"timescale"') in
  *'"v":1}') ok "the game runs again" ;;
  *) bad "the game stays frozen in the menu" ;;
esac

# GAS held on the screen takes the car up the zigzag's first straight to its first
# checkpoint (50 m ahead); let go, the car rolls on no further than a pedal gives.
run pedals FreeDrive 'wait 0.5\ndown /Canvas/RccCanvas/Accelerate\nwait 8\nup /Canvas/RccCanvas/Accelerate\nwait 1\n' --set SelectedLevels=1
has "the held pedal drives the car through the first checkpoint" pedals '"e":"trigger","op":"enter","rig":"/Cars/Car0","zone":"/Courses/Zigzag/CheckPoint0"'
has "which takes it with its coin sound" pedals '"e":"audio","obj":"/Audio/Coins"'
if grep -qF '"e":"move","obj":"/Cars/Car0"' <(sed -n '/"cmd":"down/,$p' "$work/pedals.trace"); then
  bad "the car was moved by a script, not driven"
else
  ok "no teleport"
fi

finish
