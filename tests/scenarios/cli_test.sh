#!/usr/bin/env bash
# The binary as a user meets it: the boot chain traced, two identical runs compared
# byte for byte, a corrupt store, a content fault, bad script lines and arguments.
# Usage: cli_test.sh EXPECTING_BINARY CONTENT_DIR
set -u
bin=$1
content=$2
source "$(dirname "$0")/lib.sh"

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

# Quiet by default: the game's log lines go to the trace and to the data directory's
# log file; standard error keeps to the errors and the run's one-line summary.
if grep -qF 'Pro :0' "$work/e1"; then bad "the game's info lines reach stderr"; else ok "stderr keeps to errors"; fi
has "the log file holds the game's log" "$work/d1/expecting.log" 'Pro :0'
events=$(wc -l <"$work/t1")
has "the run ends with its summary" "$work/e1" "run: reached Menu at 14.0 s, $events events"
"$bin" run --content "$content" --data-dir "$work/d1" --seconds 3 --verbose 2>"$work/e1v"
has "--verbose shows the game's log on stderr" "$work/e1v" 'Pro :0'
# The game's own error lines ("Loading...", "Loaded") are its debug log too: in the
# trace as errors, on stderr only with --verbose.
if grep -qF 'Loading...' "$work/e1"; then bad "the game's error lines reach stderr"; else ok "the game's error lines stay off stderr"; fi
has "the trace keeps the game's error lines" "$work/t1" '"e":"log","level":"error","msg":"Loading..."'
has "--verbose shows the game's error lines" "$work/e1v" 'error: Loading...'
has "the summary of a run without a trace counts frames" "$work/e1v" 'run: reached Loading at 3.0 s, frame 180'
has "the next run keeps the last one's log beside its own" "$work/d1/expecting.log.1" 'Pro :0'
"$bin" --version >"$work/v1"
expect_status "--version" 0 $?
if grep -qE '^expecting [0-9]+\.[0-9]+\.[0-9]+$' "$work/v1"; then ok "--version names the version"; else bad "--version: $(cat "$work/v1")"; fi

# 2. A corrupt store: the game goes on, the bad file is kept beside the new one.
mkdir -p "$work/d3"
printf 'this is not a database' >"$work/d3/prefs.sqlite"
"$bin" run --content "$content" --data-dir "$work/d3" --trace "$work/t3" --seconds 3 2>"$work/e3"
expect_status "run over a corrupt store" 0 $?
if [ -f "$work/d3/prefs.sqlite.corrupt-1" ]; then ok "the corrupt store is kept beside"; else bad "no prefs.sqlite.corrupt-1"; fi
has "the corrupt store is logged" "$work/e3" 'error:'
has "the corrupt store is logged in the trace" "$work/t3" '"e":"log","level":"error","msg":"preference store'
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
"$bin" check "$content" >"$work/o5v"
expect_status "check of the game's content" 0 $?
has "check sums up valid content in one line" "$work/o5v" "check: $content is valid: 5 scenes ("
[ "$(wc -l <"$work/o5v")" -eq 1 ] && ok "check prints one line" || bad "check prints: $(cat "$work/o5v")"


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

# 8. Bad arguments: exit 2 with a message naming what is wrong. One row a case:
#    NAME|MESSAGE|ARGUMENTS... (run with this content and a fresh data directory)
mkdir -p "$work/adir"
while IFS='|' read -r name msg args; do
  [ -z "$name" ] && continue
  # shellcheck disable=SC2086
  "$bin" run --content "$content" --data-dir "$work/d9" $args >/dev/null 2>"$work/e9"
  expect_status "$name" 2 $?
  has "$name says why" "$work/e9" "$msg"
done <<EOF
--seconds nan|--seconds nan: expected a finite number|--seconds nan
--seconds inf|--seconds inf: expected a finite number|--seconds inf
--seconds -1|--seconds -1: expected a finite number|--seconds -1
--chain third|--chain third: expected first or second|--chain third
--script DIR|cannot read the input script: Is a directory|--script $work/adir
--trace DIR|cannot write the trace: Is a directory|--trace $work/adir --seconds 0.1
--trace /dev/full|the trace could not be written: No space left on device|--trace /dev/full --seconds 1
--fps 0|--fps must be between 1 and 1000|--fps 0
EOF
"$bin" autoplay --content "$content" --level 0 --chain third 2>"$work/e9"
expect_status "autoplay --chain third" 2 $?
"$bin" run --content "$content" --data-dir "$work/d9" --chain second --seconds 0.1 2>/dev/null
expect_status "run --chain second" 0 $?
"$bin" prefs --data-dir "$work/d9" set Coins abc 2>"$work/e9"
expect_status "prefs set Coins abc" 2 $?
has "prefs set names itself in its error" "$work/e9" 'prefs set Coins abc: abc is not a 32-bit integer'
# Without --data-dir a run keeps its store in a fresh directory, says where, and removes it.
TMPDIR="$work/tmp" && mkdir -p "$TMPDIR" && export TMPDIR
"$bin" run --content "$content" --seconds 0.1 2>"$work/e9"
expect_status "run without --data-dir" 0 $?
has "run says where its store is" "$work/e9" "$work/tmp/expecting-run-"
if [ -z "$(ls -A "$work/tmp")" ]; then ok "the fresh store is removed at the end"; else bad "left behind: $(ls "$work/tmp")"; fi
unset TMPDIR

# 9. Script lines out of range, or aimed at what a player cannot touch, fail with the
#    line and the reason: NAME|SCENE|MESSAGE|SCRIPT (\n between lines).
while IFS='|' read -r name scene msg script; do
  [ -z "$name" ] && continue
  printf "$script\n" >"$work/s10"
  "$bin" run --content "$content" --data-dir "$work/d10" --scene "$scene" --set Levels=0 --script "$work/s10" \
    >/dev/null 2>"$work/e10"
  expect_status "$name" 1 $?
  has "$name says why" "$work/e10" "$msg"
done <<'EOF'
wait beyond a run's frame count|Menu|line 2: wait 1e300: 1e300 seconds at 60 frames a second are more frames than a run can count|wait 0.1\nwait 1e300
frames below 0|Menu|line 1: frames -1: expected a whole number of frames from 0 to 9223372036854775807|frames -1
frames beyond 64 bits|Menu|line 1: frames 99999999999999999999: expected a whole number|frames 99999999999999999999
an integer beyond 32 bits|Menu|line 1: call LevelSelection.LevelSelect: bad argument 99999999999999: 99999999999999 is outside the 32-bit integer range (-2147483648 to 2147483647)|call LevelSelection.LevelSelect 99999999999999
an @ argument beyond 32 bits|Menu|is outside the 32-bit integer range|click @Main_Menu.SelelctLevel(4294967296)
a slider on a hidden panel|Menu|line 1: SoundManager.BackGroundSlider (/Canvas/SettingsPanel/MusicSlider) is hidden: /Canvas/SettingsPanel is inactive|slider SoundManager.BackGroundSlider 0.4
walk to an inactive zone|Gameplay|line 2: PlayerHandler.TriggerPoint2 (/Levels/Level0/Zones/TriggerPoint2) is inactive: there is no trigger to reach|wait 1\nwalk PlayerHandler.TriggerPoint2
enter an inactive zone|Gameplay|line 2: PlayerHandler.TriggerPoint2 (/Levels/Level0/Zones/TriggerPoint2) is inactive: there is no trigger to enter|wait 1\nenter PlayerHandler.TriggerPoint2
up on nothing|Menu|line 1: no active button is bound to Main_Menu.Nothing|up @Main_Menu.Nothing
until a button that never shows|Gameplay|line 2: PlayerHandler.BurshButton did not show in time: PlayerHandler.BurshButton (/Canvas/BurshButton) is inactive|wait 0.1\nuntil PlayerHandler.BurshButton 0.5
until with no time|Menu|line 1: until /Canvas -1: expected a number of seconds, 0 or more|until /Canvas -1
a key without a window|Menu|line 1: `key` needs a window: it is a line for `expecting play --script`|key Enter
a window event without a window|Menu|line 1: `window` needs a window|window focus-lost
until a button that never shows|Gameplay|line 2: PlayerHandler.BurshButton did not show in time: PlayerHandler.BurshButton (/Canvas/BurshButton) is inactive|wait 0.1\nuntil PlayerHandler.BurshButton 0.5
until with no time|Menu|line 1: until /Canvas -1: expected a number of seconds, 0 or more|until /Canvas -1
EOF
# A walk toward an inactive zone fails at once, not after 120 seconds of walking.
printf 'wait 1\nwalk PlayerHandler.TriggerPoint2\n' >"$work/s10"
"$bin" run --content "$content" --data-dir "$work/d10" --scene Gameplay --set Levels=0 --script "$work/s10" \
  --trace "$work/t10" 2>/dev/null
last_t=$(tail -1 "$work/t10" | sed 's/.*"t":\([0-9.]*\).*/\1/')
if awk -v t="$last_t" 'BEGIN { exit !(t < 1.1) }'; then ok "the walk fails at once"; else bad "the walk went on to $last_t s"; fi

# 10. What a player does that works: frames 0 takes no frame, up never fails on a
#     target that exists (a finger lifted from a button that hid itself while held), a
#     script with a byte-order mark.
printf '\xEF\xBB\xBFframes 0\nframes 0\nclick @Main_Menu.PrivacyAccept\nup @Main_Menu.PrivacyAccept\nup /Canvas\n' >"$work/s11"
"$bin" run --content "$content" --data-dir "$work/d11" --scene Menu --script "$work/s11" --trace "$work/t11" 2>"$work/e11"
expect_status "frames 0, up on a hidden button, a byte-order mark" 0 $?
has "frames 0 lets the next line run in the same frame" "$work/t11" '"f":0,"t":0,"rt":0,"e":"input","line":3,"cmd":"click @Main_Menu.PrivacyAccept"'
cat >"$work/s12" <<'EOF'
wait 1
click @Game_Play.SkipOk
walk PlayerHandler.TriggerPoint1
click Game_Play.ActionPerformButton
wait 3
down PlayerHandler.BurshButton
wait 4
# the brushing is over and the task took the button away under the finger
up PlayerHandler.BurshButton
walk PlayerHandler.TriggerPoint2
EOF
"$bin" run --content "$content" --data-dir "$work/d12" --scene Gameplay --set Levels=0 --script "$work/s12" \
  --trace "$work/t12" 2>"$work/e12"
expect_status "up after the brush button hid itself" 0 $?
has "the brush button hid itself before the up" "$work/t12" '"obj":"/Canvas/BurshButton","ref":["PlayerHandler.BurshButton"],"v":false'
has "the next zone is reached after the up" "$work/t12" '"e":"trigger","op":"enter","rig":"/Player/Mother","zone":"/Levels/Level0/Zones/TriggerPoint2"'

# until waits for a button to show, however long that takes, and the next line
# presses it at the start of the frame after the one that showed it.
printf 'wait 1\nclick @Game_Play.SkipOk\nwalk PlayerHandler.TriggerPoint1\nclick Game_Play.ActionPerformButton\nuntil PlayerHandler.BurshButton 10\ndown PlayerHandler.BurshButton\n' >"$work/s14"
"$bin" run --content "$content" --data-dir "$work/d14" --scene Gameplay --set Levels=0 --script "$work/s14" \
  --trace "$work/t14" 2>/dev/null
expect_status "until a button shows" 0 $?
shown_f=$(grep -F '"obj":"/Canvas/BurshButton","ref":["PlayerHandler.BurshButton"],"v":true' "$work/t14" | head -1 | sed 's/^{"f":\([0-9]*\).*/\1/')
down_f=$(grep -F '"e":"input","line":6,' "$work/t14" | sed 's/^{"f":\([0-9]*\).*/\1/')
if [ -n "$shown_f" ] && [ "$down_f" = "$((shown_f + 1))" ]; then
  ok "until ends in the frame after the button showed"
else
  bad "the button showed at frame $shown_f, the next line ran at frame $down_f"
fi

# 11. An integer argument in content beyond 32 bits is a fault with file and line.
cp -r "$content" "$work/c13"
line=$(grep -n '"op": "SelelctLevel", "arg": 1}' "$work/c13/scenes/Menu.json" | head -1 | cut -d: -f1)
sed -i "${line}s/\"arg\": 1}/\"arg\": 4294967299}/" "$work/c13/scenes/Menu.json"
"$bin" check "$work/c13" >"$work/o13"
expect_status "check of an argument beyond 32 bits" 2 $?
has "check names its file and line" "$work/o13" "Menu.json:$line: operation Main_Menu.SelelctLevel takes a 32-bit integer (-2147483648 to 2147483647), not 4294967299"

# 12. The trace when the disk fills during the run: exit 2 with the reason, and the
#     file holds whole lines only. A run stopped by SIGTERM closes its trace (whole
#     lines) and saves the progress, then ends as killed by the signal.
(
  ulimit -f 40  # KiB
  trap '' XFSZ  # the write then fails with EFBIG instead of killing the run
  "$bin" run --content "$content" --data-dir "$work/d14" --seconds 14 --trace "$work/t14" >/dev/null 2>"$work/e14"
)
expect_status "a trace that outgrows the disk" 2 $?
has "the full disk is named" "$work/e14" 'the trace could not be written: File too large'
whole_lines() {  # NAME FILE
  if [ -s "$2" ] && [ "$(tail -c 1 "$2" | od -An -c | tr -d ' ')" = '\n' ] &&
     ! grep -qvE '^\{"f":[0-9]+,.*\}$' "$2"; then
    ok "$1"
  else
    bad "$1: $2 does not end in a whole JSON line"
  fi
}
whole_lines "the trace of a full disk holds whole lines" "$work/t14"
"$bin" run --content "$content" --data-dir "$work/d15" --seconds 100000 --trace "$work/t15" 2>"$work/e15" &
pid=$!
for _ in $(seq 50); do [ -s "$work/t15" ] && break; sleep 0.1; done
sleep 0.3
kill -TERM "$pid"
wait "$pid"
expect_status "a run stopped by SIGTERM" 143 $?
has "the run says it was stopped" "$work/e15" 'run: stopped by a signal'
whole_lines "the trace of a stopped run holds whole lines" "$work/t15"
"$bin" prefs --data-dir "$work/d15" list >"$work/p15"
has "the stopped run saved its progress" "$work/p15" 'RateUsPanel int 0'

finish
