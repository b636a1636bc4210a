#!/usr/bin/env bash
# The built-in player plays level index 1 (the school run and shopping) from the menu
# to its completion panel on a fresh store: it walks the three bodies through the
# house, drives to the school and the store, shops and drives home; the level pays
# 250 coins and opens level 2.
# Usage: autoplay_level1_test.sh EXPECTING_BINARY CONTENT_DIR
set -u
bin=$1
content=$2
source "$(dirname "$0")/lib.sh"

"$bin" autoplay --content "$content" --level 1 --data-dir "$work/data" --trace "$work/trace" >"$work/out" 2>"$work/err"
status=$?
if [ "$status" -eq 0 ]; then ok "autoplay --level 1 exits 0"; else bad "autoplay --level 1 exits $status: $(tail -2 "$work/err")"; fi
has "the completion line says what it wrote" "$work/out" 'completed level 1'
key_is Coins 250
key_is Unlock 2
key_is Levels 1

# It went there as a player would: the menu's level button, walks and drives.
has "the level button of the menu" "$work/trace" '"cmd":"click @Main_Menu.SelelctLevel(1)"'
has "walked to the kitchen" "$work/trace" '"cmd":"walk PlayerHandler.Level2TriggerPoint1"'
has "drove to the school" "$work/trace" '"cmd":"drive PlayerHandler.Level2TriggerChildDrop"'
has "drove to the store" "$work/trace" '"cmd":"drive PlayerHandler.ShopingMallTrigger"'
has "walked to the check-out" "$work/trace" '"cmd":"walk PlayerHandler.ShopingOutTrigger"'
has "drove home" "$work/trace" '"cmd":"drive PlayerHandler.HomeTrigger"'
has "the home zone's note" "$work/trace" '"v":"God Job"'
has "the completion panel" "$work/trace" '"obj":"/Canvas/CompletePenal","ref":["Level_Manager.CompletePenal"],"v":true'
no_script_faults "$work/trace"
no_logged_errors "$work/trace"

finish
