#!/usr/bin/env bash
# The built-in player in free drive: every course with every vehicle, from a fresh
# store with coins enough to buy it: through the garage (buying where it must), the
# course panel and the loading screen, past every checkpoint to the finish.
# Usage: autoplay_free_drive_test.sh EXPECTING_BINARY CONTENT_DIR
set -u
bin=$1
content=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prices=(0 2500 3500 4500 6000)
failed=0
for c in 0 1 2; do
  for v in 0 1 2 3 4; do
    d="$work/c$c-v$v"
    out=$("$bin" autoplay --content "$content" --data-dir "$d" --free-drive "$c" --car "$v" --set Coins=10000 2>"$d.err")
    status=$?
    got="$("$bin" prefs --data-dir "$d" get SelectedCar) $("$bin" prefs --data-dir "$d" get Secore) $("$bin" prefs --data-dir "$d" get Coins)"
    want="$v 200 $((10000 - prices[v]))"
    if [ $status -eq 0 ] && [ "$got" = "$want" ]; then
      echo "ok: course $c, vehicle $v: $out"
    else
      echo "FAILED: course $c, vehicle $v: exit $status, SelectedCar Secore Coins = $got (wanted $want): $(tail -1 "$d.err")"
      failed=1
    fi
  done
done
exit $failed
