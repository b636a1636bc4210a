# What the scenario scripts share: a scratch directory removed at the end, the
# count of checks passed and failed, and the checks on files and on the store.
# A script sets `bin` (the expecting binary) and sources this file; it ends with
# `finish`, which prints the counts and fails when a check failed.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok: $1"; }
bad() { failed=$((failed + 1)); echo "FAILED: $1"; }
expect_status() {  # NAME WANT GOT
  if [ "$3" -eq "$2" ]; then ok "$1 exits $2"; else bad "$1 exits $3, wanted $2"; fi
}
has() {  # NAME FILE PATTERN
  if grep -qF -- "$3" "$2"; then ok "$1"; else bad "$1: no line with $3 in $2"; fi
}
hasnt() {  # NAME FILE PATTERN
  if grep -qF -- "$3" "$2"; then bad "$1: a line with $3 in $2"; else ok "$1"; fi
}
# Checks on a built-in player's trace in $work/trace: an input line it ran, a text the
# text note showed.
cmd() { has "$1" "$work/trace" "\"cmd\":\"$2\""; }  # NAME COMMAND
note() { has "the text note reads \"$1\"" "$work/trace" "\"v\":\"$1\""; }  # TEXT
key_is() {  # KEY WANT
  got=$("$bin" prefs --data-dir "$work/data" get "$1" 2>&1)
  if [ "$got" = "$2" ]; then ok "the store holds $1 = $2"; else bad "the store holds $1 = $got, wanted $2"; fi
}
# The checks of a built-in player's trace: no script fault, no delayed call to an
# operation nobody registered (a step the level lost), and no error logged but the
# ad manager's normal lines, which it writes at error level.
no_script_faults() {  # TRACE
  if grep -q '"e":"error"' "$1"; then
    bad "script faults while autoplaying: $(grep -m3 '"e":"error"' "$1")"
  else
    ok "no script faults while autoplaying"
  fi
}
no_missing_calls() {  # TRACE
  if grep -q '"missing":true' "$1"; then
    bad "delayed calls to missing operations: $(grep -m3 '"missing":true' "$1")"
  else
    ok "no delayed call to a missing operation"
  fi
}
no_logged_errors() {  # TRACE
  local ad_lines='"msg":"(Loading\.\.\.|Loaded|Native Banner loaded|Native ID[^"]*|Show Custom Banner|_ShowCustomBanner|adsLoaded _ShowCustomBanner|Hide Custom Banner|_DestroyCustomBannerAd)"'
  if grep '"level":"error"' "$1" | grep -qvE "$ad_lines"; then
    bad "errors logged while autoplaying: $(grep '"level":"error"' "$1" | grep -vE "$ad_lines" | head -3)"
  else
    ok "no errors logged while autoplaying"
  fi
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
