#!/usr/bin/env bash
# The whole career by the built-in player from a fresh store, through the menu and
# each completion panel's NEXT (the last one back to the menu), closing the ads that show: with the default ad
# stand-ins (every request fills) and with ones where nothing ever fills.
# Usage: autoplay_career_test.sh EXPECTING_BINARY CONTENT_DIR
set -u
bin=$1
content=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '{"ads": {"mediation": {"all": {"fill": 0}}, "network": {"all": {"fill": 0}}}}\n' >"$work/nofill.json"
failed=0
for cfg in default nofill; do
  args=()
  [ "$cfg" = nofill ] && args=(--config "$work/nofill.json")
  out=$("$bin" autoplay --career --content "$content" --data-dir "$work/$cfg" "${args[@]}" --trace "$work/$cfg.jsonl" 2>"$work/$cfg.err")
  status=$?
  got="$("$bin" prefs --data-dir "$work/$cfg" get Coins) $("$bin" prefs --data-dir "$work/$cfg" get Unlock)"
  closes=$(grep -c '"cmd":"click /AdManager/Canvas/Ads/FullScreen/CloseButton"' "$work/$cfg.jsonl")
  if [ $status -eq 0 ] && [ "$got" = "2500 10" ] && [ "$(grep -c '"name":"Menu","op":"opened"' "$work/$cfg.jsonl")" -eq 2 ]; then
    echo "ok: the career with $cfg ads: $out ($closes ads closed)"
  else
    echo "FAILED: the career with $cfg ads: exit $status, Coins Unlock = $got: $(tail -1 "$work/$cfg.err")"
    failed=1
  fi
  if [ "$cfg" = nofill ] && [ "$closes" -ne 0 ]; then
    echo "FAILED: an ad showed although nothing fills"
    failed=1
  fi
done
exit $failed
