#!/usr/bin/env bash
# The level panel's story toggle: a fresh game plays the first chain; one tap on the
# toggle makes the levels with a second chain play it (level index 4 starts in the
# flat's kitchen for the lunch, not at the hospital), and `--chain second` starts the
# toggle on "second".
# Usage: chain_toggle_test.sh EXPECTING_BINARY CONTENT_DIR
set -u
bin=$1
content=$2
source "$(dirname "$0")/lib.sh"
play() {  # NAME TOGGLE(0|1) EXTRA_ARGS...
  local name=$1 toggle=$2
  shift 2
  {
    echo "click @Main_Menu.PrivacyAccept"
    echo "wait 0.5"
    echo "click @Main_Menu.Play"
    echo "wait 0.5"
    echo "click @Main_Menu.CareerMode"
    echo "wait 1"
    if [ "$toggle" = 1 ]; then
      echo "click @ChainToggle.Toggle"
      echo "wait 0.5"
    fi
    echo "click @Main_Menu.SelelctLevel(4)"
    echo "wait 12"
  } >"$work/$name.script"
  if "$bin" run --content "$content" --scene Menu --set Unlock=9 --script "$work/$name.script" \
    --trace "$work/$name.jsonl" "$@" >"$work/$name.out" 2>&1; then
    ok "$name: the run exits 0"
  else
    bad "$name: the run fails: $(tail -2 "$work/$name.out")"
  fi
}
lunch_start='"obj":"/Player/Mother","ref":["PlayerHandler.Mother","WalkController.Character","ChainLink.AvatarOf","Level_Manager.Mother"],"pos":[4.5,0.274,-3]'
pharmacy_start='"pos":[94.3,0.27,-166.5]'

play fresh 0
has "fresh: level index 4 starts at the hospital, for the pharmacy" "$work/fresh.jsonl" "$pharmacy_start"
hasnt "fresh: not in the flat" "$work/fresh.jsonl" "$lunch_start"

play toggled 1
has "toggled: the toggle reads second" "$work/toggled.jsonl" '"v":"Story: second"'
has "toggled: level index 4 starts in the flat, for the lunch" "$work/toggled.jsonl" "$lunch_start"

play option 0 --chain second
has "--chain second: the toggle shows it" "$work/option.jsonl" '"v":"Story: second"'
has "--chain second: the lunch" "$work/option.jsonl" "$lunch_start"

finish
