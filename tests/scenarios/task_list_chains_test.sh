#!/usr/bin/env bash
# The HUD's task list describes the chain in play. Each level with a second chain is
# played twice: its first chain at the level start (`run`), where the three lines are
# the level's own and nothing replaces them, and its second chain to the completion
# panel by the built-in player, whose trace must show that chain's lines from the level
# start on (before the player's first move), different from the first chain's where the
# chains differ and the same where they share a task, with the tick boxes that chain's
# steps tick, and the instruction typed into the bar at the level start is the chain's.
# Usage: task_list_chains_test.sh EXPECTING_BINARY CONTENT_DIR
set -u
bin=$1
content=$2
source "$(dirname "$0")/lib.sh"

label() { echo "\"obj\":\"/Canvas/TaskPanel/Task$1/Label\""; }
last_line() {  # TRACE I: the last text task line I was given
  grep -F "$(label "$2")" "$1" | tail -1 | sed 's/.*"v":"\(.*\)"}$/\1/'
}
ticked() {  # TRACE: the tick boxes shown, in order of index
  grep '"obj":"/Canvas/TaskPanel/Task[0-9]/Box/Tick".*"v":true' "$1" | grep -o 'Task[0-9]/Box' | cut -c5 | sort -u | xargs
}

# Per level: the task lines the two chains share (the rest must differ), and the tick
# boxes of the second chain.
declare -A shared=([2]="" [4]="" [5]="0 1" [6]="" [7]="" [8]="1 2" [9]="")
declare -A ticks=([2]="0 1" [4]="0 1" [5]="0 1" [6]="0 1" [7]="0 1" [8]="0 1" [9]="0")

for level in 2 4 5 6 7 8 9; do
  first=$work/first$level second=$work/second$level
  "$bin" run --content "$content" --scene Gameplay --set "Levels=$level" --chain first --seconds 0.2 \
    --data-dir "$work/f$level" --trace "$first" >/dev/null 2>&1 || bad "level $level: the first chain's start did not run"
  "$bin" autoplay --content "$content" --level "$level" --chain second --data-dir "$work/s$level" --trace "$second" \
    >/dev/null 2>&1 || bad "level $level: autoplay --chain second failed"
  # The player's first move in the level: the first input once the gameplay scene is open.
  start=$(awk '/"name":"Gameplay","op":"opened"/ { o = 1 } o && /"e":"input"/ { print NR; exit }' "$second")
  for i in 0 1 2; do
    [ "$(grep -cF "$(label $i)" "$first")" = 1 ] && ok "level $level, first chain: line $i set once, by the level" ||
      bad "level $level, first chain: line $i set $(grep -cF "$(label $i)" "$first") times"
    one=$(last_line "$first" $i) two=$(last_line "$second" $i)
    if [[ " ${shared[$level]} " == *" $i "* ]]; then
      [ "$one" = "$two" ] && ok "level $level: line $i is shared" || bad "level $level: shared line $i reads \"$two\", not \"$one\""
    else
      [ -n "$two" ] && [ "$one" != "$two" ] && ok "level $level: line $i is the second chain's (\"$two\")" ||
        bad "level $level: line $i of the second chain reads \"$two\", the first chain's \"$one\""
    fi
    late=$(awk -v s="$start" -v l="$(label $i)" 'NR > s && index($0, l)' "$second" | head -1)
    [ -z "$late" ] && ok "level $level: line $i is set before the player moves" || bad "level $level: line $i changes in play: $late"
  done
  # The instruction the bar types as the level starts is the chain's own too.
  "$bin" autoplay --content "$content" --level "$level" --chain first --data-dir "$work/a$level" --trace "$work/firstplay" \
    >/dev/null 2>&1 || bad "level $level: autoplay --chain first failed"
  bar='"obj":"/Canvas/Instruction_Penal/DlgBar"'
  one=$(grep -F "$bar" "$work/firstplay" | tail -1 | sed 's/.*"v":"\(.*\)"}$/\1/')
  two=$(grep -F "$bar" "$second" | tail -1 | sed 's/.*"v":"\(.*\)"}$/\1/')
  [ -n "$one" ] && [ -n "$two" ] && [ "$one" != "$two" ] && ok "level $level: the bar types the second chain's instruction (\"$two\")" ||
    bad "level $level: the second chain's bar typed \"$two\", the first chain's \"$one\""
  [ "$(ticked "$second")" = "${ticks[$level]}" ] && ok "level $level: the second chain ticks boxes [${ticks[$level]}]" ||
    bad "level $level: the second chain ticks boxes [$(ticked "$second")], wanted [${ticks[$level]}]"
  no_script_faults "$second"
done
# The father's chain ends in the dance game: its last line says so.
last_line "$work/second5" 2 | grep -qi dance && ok "level 5: the last line says to dance" ||
  bad "level 5: the last line reads \"$(last_line "$work/second5" 2)\""

finish
