#!/usr/bin/env bash
# Golden traces: the boot chain, a walk through the menu into the gameplay scene and
# level 0 played by the built-in player must give these traces byte for byte.
# A change that alters one on purpose re-records it (see README: the golden traces).
# Usage: golden_test.sh EXPECTING_BINARY CONTENT_DIR GOLDEN_DIR [--record]
set -u
bin=$1
content=$2
golden=$3
record=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
compare() {  # NAME COMMAND...
  local name=$1
  shift
  "$@" --content "$content" --data-dir "$work/$name.d" --trace "$work/$name.jsonl" >/dev/null 2>&1
  if [ "$record" = --record ]; then
    cp "$work/$name.jsonl" "$golden/$name.jsonl"
    echo "recorded: $name"
  elif cmp -s "$work/$name.jsonl" "$golden/$name.jsonl"; then
    echo "ok: $name"
  else
    echo "FAILED: $name differs from its golden trace; first difference:"
    diff "$golden/$name.jsonl" "$work/$name.jsonl" | head -n 6
    failed=1
  fi
}
compare boot "$bin" run --seconds 14
compare menu "$bin" run --scene Menu --script "$golden/menu.script"
compare level0 "$bin" autoplay --level 0
exit $failed
