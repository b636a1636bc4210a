#!/usr/bin/env bash
# The congratulation panels a rewarded video opens over the menu close with their OK
# button, and the menu can be used again afterwards.
# Usage: reward_panels_test.sh EXPECTING_BINARY CONTENT_DIR
set -u
bin=$1
content=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for panel in CongratsCoins CongratsUnlockedLevel; do
  reward=RewardCoins
  [ "$panel" = CongratsUnlockedLevel ] && reward=RewardLevel
  printf 'click @Main_Menu.PrivacyAccept\nwait 0.2\ncall Main_Menu.%s\nwait 0.2\nclick /AdManager/Canvas/%s/CloseButton\nwait 0.2\nclick @Main_Menu.Play\nwait 0.2\n' \
    "$reward" "$panel" >"$work/s"
  "$bin" run --content "$content" --scene Menu --data-dir "$work/d-$panel" --script "$work/s" --trace "$work/t" 2>"$work/e"
  status=$?
  if [ $status -eq 0 ] && grep -qF "\"obj\":\"/AdManager/Canvas/$panel\",\"ref\":[\"AdManager.$panel\"],\"v\":false" "$work/t"; then
    echo "ok: $panel closes and Play can be pressed"
  else
    echo "FAILED: $panel (exit $status): $(cat "$work/e")"
    failed=1
  fi
done
exit $failed
