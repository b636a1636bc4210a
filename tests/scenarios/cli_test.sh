#!/usr/bin/env bash
# The binary as a user meets it: the boot chain traced, two identical runs compared
# byte for byte, a corrupt store, a content fault, bad script lines and arguments.
# Usage: cli_test.sh EXPECTING_BINARY CONTENT_DIR
set -u
bin=$1
content=$2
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

# 1. The boot chain, from the splash to the menu, twice: the traces are identical.
"$bin" run --content "$content" --data-dir "$work/d1" --trace "$work/t1" --seconds 14 2>"$work/e1"
expect_status "boot run" 0 $?
"$bin" run --content "$content" --data-dir "$work/d2" --trace "$work/t2" --seconds 14 2>/dev/null
if cmp -s "$work/t1" "$work/t2"; then ok "two identical runs give the same trace"; else bad "traces differ"; fi
has "splash writes the launch keys" "$work/t1" '"e":"pref","op":"set","key":"RateUsPanel","type":"int","v":0'
has "splash keeps the screen awake" "$work/t1" '"e":"screen","sleep":"never"'
has "splash asks for 60 fps" "$work/t1" '"e":"screen","fps":60'
has "the loading scene loads after 2 seconds" "$work/t1" '"f":121,"t":2.016667,"rt":2.016667,"e":"scene","name":"Loading","op":"loading"'
has "the loading scene starts the second analytics SDK" "$work/t1" '"e":"analytics","sdk":"second","name":"start"'
has "the loading scene logs the progress" "$work/t1" '"e":"log","level":"info","msg":"Pro :0"'
has "the menu opens" "$work/t1" '"e":"scene","name":"Menu","op":"opened"'
has "the boot bar's label" "$work/t1" '"v":"<size=30>57%</size>"'
labels=$(grep -F '"obj":"/Canvas/Percent"' "$work/t1" | sed 's/.*"v":"\([^"]*\)".*/\1/' | tr '\n' ' ')
if [ "$labels" = "0% 100% " ]; then ok "the splash label shows 0% for the whole load, then 100%"; else bad "splash labels: $labels"; fi
menu_t=$(grep -F '"name":"Menu","op":"opened"' "$work/t1" | sed 's/.*"t":\([0-9.]*\).*/\1/')
pro_t=$(grep -F '"msg":"Pro :0"' "$work/t1" | head -1 | sed 's/.*"t":\([0-9.]*\).*/\1/')
if awk -v a="$menu_t" -v b="$pro_t" 'BEGIN { exit !(a - b >= 10 && a - b < 10.1) }'; then
  ok "the menu opens 10 seconds after the load started"
else
  bad "the menu opened at $menu_t, the load started at $pro_t"
fi

# 2. A corrupt store: the game goes on, the bad file is kept beside the new one.
mkdir -p "$work/d3"
printf 'this is not a database' >"$work/d3/prefs.sqlite"
"$bin" run --content "$content" --data-dir "$work/d3" --trace "$work/t3" --seconds 3 2>"$work/e3"
expect_status "run over a corrupt store" 0 $?
if [ -f "$work/d3/prefs.sqlite.corrupt-1" ]; then ok "the corrupt store is kept beside"; else bad "no prefs.sqlite.corrupt-1"; fi
has "the corrupt store is logged" "$work/e3" 'error:'
"$bin" prefs --data-dir "$work/d3" list >"$work/p3"
has "the new store holds the launch keys" "$work/p3" 'RateUsPanel int 0'

# 3. prefs: set, get, list, delete.
"$bin" prefs --data-dir "$work/d4" set Coins 230 && "$bin" prefs --data-dir "$work/d4" set BackGroundPrefeb 0.5
"$bin" prefs --data-dir "$work/d4" get Coins >"$work/p4"
has "prefs get" "$work/p4" '230'
"$bin" prefs --data-dir "$work/d4" list >"$work/p4"
has "prefs list float" "$work/p4" 'BackGroundPrefeb float 0.5'
"$bin" prefs --data-dir "$work/d4" delete Coins
"$bin" prefs --data-dir "$work/d4" get Coins 2>/dev/null
expect_status "prefs get of a deleted key" 1 $?
"$bin" run --content "$content" --data-dir "$work/d4" --set Coins=40 --set UiEffectprefeb=0.25 --trace "$work/t4" --seconds 0.1 2>/dev/null
has "--set writes an int" "$work/t4" '"key":"Coins","type":"int","v":40'
has "--set writes a float" "$work/t4" '"key":"UiEffectprefeb","type":"float","v":0.25'

# 4. A content fault: check names file and line, run refuses to start.
cp -r "$content" "$work/c5"
sed -i 's/"sliderBar": "\/Canvas\/Bar"/"sliderBar": "\/Canvas\/Barr"/' "$work/c5/scenes/Splash.json"
"$bin" check "$work/c5" >"$work/o5"
expect_status "check of broken content" 2 $?
line=$(grep -n '/Canvas/Barr' "$work/c5/scenes/Splash.json" | cut -d: -f1)
has "check names file and line" "$work/o5" "Splash.json:$line:"
"$bin" run --content "$work/c5" --data-dir "$work/d5" --seconds 1 2>/dev/null
expect_status "run of broken content" 2 $?
"$bin" check "$content" >/dev/null
expect_status "check of the game's content" 0 $?

# 5. Script lines: a failing line names its number; bad arguments exit 2.
printf 'wait 0.5\nclick /No/Such/Button\n' >"$work/s6"
"$bin" run --content "$content" --data-dir "$work/d6" --script "$work/s6" 2>"$work/e6"
expect_status "a failing script line" 1 $?
has "the failing line is named" "$work/e6" 'line 2:'
"$bin" run --content "$content" --data-dir "$work/d6" --scene Nowhere 2>/dev/null
expect_status "an unknown scene" 2 $?
"$bin" run --content "$content" --bogus-option 2>/dev/null
expect_status "an unknown option" 2 $?

# A platform configuration with a fault names its file and line.
printf '{\n  "platform": "ios"\n}\n' >"$work/bad.json"
"$bin" run --content "$content" --data-dir "$work/d6" --config "$work/bad.json" --seconds 0.1 2>"$work/e6c"
expect_status "a bad configuration" 2 $?
has "the configuration fault names file and line" "$work/e6c" "bad.json:2:"

# 6. Starting in a later scene builds the surviving ad manager first.
printf 'call LoadingManager.LoadScene "Gameplay"\nwait 12\n' >"$work/s7"
"$bin" run --content "$content" --data-dir "$work/d7" --scene Menu --script "$work/s7" --trace "$work/t7" 2>"$work/e7"
expect_status "menu to gameplay" 0 $?
has "gameplay opens" "$work/t7" '"e":"scene","name":"Gameplay","op":"opened"'
req_t=$(grep -F '"e":"input"' "$work/t7" | head -1 | sed 's/.*"t":\([0-9.]*\).*/\1/')
open_t=$(grep -F '"name":"Gameplay","op":"opened"' "$work/t7" | sed 's/.*"t":\([0-9.]*\).*/\1/')
if awk -v a="$open_t" -v b="$req_t" 'BEGIN { exit !(a - b >= 11) }'; then
  ok "gameplay opens no sooner than 11 seconds after the request"
else
  bad "gameplay opened at $open_t after a request at $req_t"
fi
if grep -q '"e":"error"' "$work/t7"; then bad "faults in the menu-to-gameplay run: $(grep -m3 '"e":"error"' "$work/t7")"; else ok "no faults"; fi

# 7. The built-in player plays level 0 from the splash with a fresh store.
"$bin" autoplay --content "$content" --level 0 --trace "$work/t8" >"$work/o8" 2>"$work/e8"
expect_status "autoplay --level 0" 0 $?
has "level 0 pays 250 coins and opens level 1" "$work/o8" 'Coins 250 Unlock 1'
has "autoplay walked" "$work/t8" '"cmd":"walk PlayerHandler.TriggerPoint4"'
has "autoplay held the brush" "$work/t8" '"cmd":"down PlayerHandler.BurshButton"'
if grep -q '"e":"error"' "$work/t8"; then bad "script faults while autoplaying: $(grep -m3 '"e":"error"' "$work/t8")"; else ok "no script faults while autoplaying"; fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
