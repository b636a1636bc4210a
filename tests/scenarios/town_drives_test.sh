#!/usr/bin/env bash
# The town's roads and zones beyond level 1: the drives of levels 4, 8 and 9 reach
# the pharmacy, the hospital and home along the road graph, and the walks after
# them reach the next zone, without a script fault.
# Usage: town_drives_test.sh EXPECTING_BINARY CONTENT_DIR
set -u
bin=$1
content=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
play() {  # NAME LEVEL SCRIPT PATTERN...: the run must end well and its trace hold each pattern
  local name=$1 level=$2 script=$3
  shift 3
  "$bin" run --content "$content" --data-dir "$work/$name.d" --scene Gameplay --set "Levels=$level" \
    --script "$here/town/$script" --trace "$work/$name.jsonl" 2>"$work/$name.err"
  local status=$?
  if [ $status -ne 0 ]; then
    failed=$((failed + 1))
    echo "FAILED: $name: run exits $status: $(grep -v '^[A-Z]* \|^a =\|^Level' "$work/$name.err" | head -2)"
    return
  fi
  if grep -qF '"e":"error"' "$work/$name.jsonl"; then
    failed=$((failed + 1))
    echo "FAILED: $name: $(grep -F '"e":"error"' "$work/$name.jsonl" | head -1)"
    return
  fi
  for p in "$@"; do
    if ! grep -qF -- "$p" "$work/$name.jsonl"; then
      failed=$((failed + 1))
      echo "FAILED: $name: no line with $p"
      return
    fi
  done
  passed=$((passed + 1))
  echo "ok: $name"
}
play "level 4 drives to the pharmacy" 4 level4_pharmacy.script \
  '"rig":"/Player/PlayerCar","zone":"/Levels/Level4/Zones/Level5TriggerPoint2"' \
  '"rig":"/Player/Mother","zone":"/Levels/Level4/Zones/Level5TriggerPoint3","tag":"Pharmacy"'
play "level 8 drives to the hospital" 8 level8_hospital.script \
  '"rig":"/Player/PlayerCar","zone":"/Levels/Level8/Zones/Level9TriggerPoint2"' \
  '"rig":"/Player/Mother","zone":"/Levels/Level8/Zones/Level9TriggerPoint3","tag":"Patient"'
play "level 9 drives home and completes" 9 level9_home.script \
  '"rig":"/Player/PlayerCar","zone":"/Levels/Level9/Zones/Level10TriggerPoint2","tag":"End"' \
  '"obj":"/Canvas/CompletePenal","ref":["Level_Manager.CompletePenal"],"v":true'
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
