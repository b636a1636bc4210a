#!/usr/bin/env bash
# `expecting play` without a screen: SDL's offscreen driver with Mesa's software
# OpenGL (or a virtual X server where offscreen has no GL), no sound device.
# Checks the boot chain's screenshots, clicks that go through the UI's hit test,
# a covered button failing its script line, level 0 played to its end through the
# menu and the HUD as a person would (its HUD and its completion panel looked at),
# a free-drive course from the garage to the finish (the showroom, the checkpoint
# arrow and the car controls, the celebration and the completion panel), level 0
# again with the keyboard alone and with a gamepad (SDL's virtual controller),
# losing the window's focus pausing the level, the settings with the keys (a
# slider, the steering mode, a key rebound), and that nothing is left in the
# working directory.
#   play_test.sh EXPECTING PNG_PROBE CONTENT_DIR [DOCS_DIR]
# With DOCS_DIR the screenshots of the splash, the menu, level 0's cut scene (the
# family), its HUD and its completion panel, the garage, a course with its arrow and
# the finish, and the level grid and level 0's HUD at 800x600,
# 1280x720 and 2560x1080 are copied there as well.
#
# Level 0 and free drive take most of a minute of real time each (the game runs on
# the clock), so level 0 and the course play in the background while the shorter runs
# go one after the other, and then level 0 by the keys and by a pad beside the settings.
set -u
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
exe=$(realpath "$1") probe=$(realpath "$2") content=$(realpath "$3") docs=${4:+$(realpath -m "$4")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy
# In a sanitizer build: Mesa's driver and libdbus leave allocations behind at exit,
# and the driver is unloaded before LeakSanitizer looks, so its frames cannot be
# suppressed by name. The rest of ASan stays on; window_tests leak-checks our code.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if SDL_VIDEODRIVER=offscreen "$exe" play --content "$content" --data-dir "$work/probe" --seconds 0 >"$work/probe.log" 2>&1; then
  play_on() { SDL_VIDEODRIVER=offscreen "$exe" play --content "$@"; }
elif command -v xvfb-run >/dev/null; then
  play_on() { xvfb-run -a "$exe" play --content "$@"; }
else
  echo "SKIP: no offscreen OpenGL and no xvfb-run"
  cat "$work/probe.log"
  exit 77
fi
play() { play_on "$content" "$@"; }

source "$here/png.sh"

# Most of the region X Y W H (from the top left) of a screenshot is the colour
# RRGGBB, each channel within TOLERANCE: what that part of the screen shows.
expect_colour() {
  local file=$1 what=$2 x=$3 y=$4 w=$5 h=$6 rgb=$7 tol=$8
  [[ -s $file ]] || return  # already reported
  local got share
  got=$("$probe" "$file" "$x" "$y" "$w" "$h" "$rgb" "$tol") || { fail "$file is not a PNG"; return; }
  read -r _ _ _ share <<<"$got"
  ((share >= 90)) || fail "$file: $what is not there (${share}% of ${w}x${h} at $x,$y is #$rgb)"
}

# 0. Level 0 from the menu, in the background: through the menu's buttons, the
# cut scene skipped, walking to each lit zone and pressing what the HUD shows, as
# the built-in player does. Every press goes through the screen, so a panel left
# over a button fails the run. Waits count 60 frames a second: a slower machine
# only makes them longer, which just presses later. Screenshots are taken at the
# comment lines that name them, once every line before has run.
level_pid=
if [[ -f $content/scenes/Menu.json && -f $content/scenes/Gameplay.json ]]; then
  cat >"$work/level0.txt" <<'SCRIPT'
wait 0.3
click @Main_Menu.Play
click @Main_Menu.CareerMode
click @Main_Menu.SelelctLevel(0)
wait 14                             # loading: the menu's panel for 1 s, then 10 s (slack for a slow machine)
# screenshot family: the opening cut scene, the mother and the children, the skip button
click @Game_Play.SkipOk
walk PlayerHandler.TriggerPoint1
wait 0.5
# screenshot hud: the three tasks, the walking pad and the action button, the mother in view
click Game_Play.ActionPerformButton
wait 2.5                            # a fade, then the wash room after 2 s
down PlayerHandler.BurshButton
wait 3                              # the button goes once the bar is full, after 2.5 s
walk PlayerHandler.TriggerPoint2
wait 0.3
click Game_Play.ActionPerformButton
wait 7.3                            # the children wake; the next zone lights after 7 s
walk PlayerHandler.TriggerPoint3
wait 0.3
click Game_Play.ActionPerformButton
wait 2.3                            # the kitchen after 2 s
click PlayerHandler.BakingButton
wait 6.3                            # cooking: back on her feet after 6 s
walk PlayerHandler.TriggerPoint4
wait 1.5                            # the fade of her return covers the screen for 2 s
click Game_Play.ActionPerformButton
wait 4.3                            # the tray on the table after 2 s, the end 2 s later
# screenshot complete
SCRIPT
  shot_at() { grep -n "^# screenshot $1\b" "$work/level0.txt" | cut -d: -f1; }
  # No test ad over the panels this run looks at: no ad ever fills.
  mkdir -p "$work/level0-config"
  printf '{"ads": {"mediation": {"all": {"fill": 0}}, "network": {"all": {"fill": 0}}}}\n' >"$work/level0-config/noads.json"
  play --data-dir "$work/level0" --scene Menu --set Accept=1 --script "$work/level0.txt" --quit-after-script \
    --config "$work/level0-config/noads.json" \
    --seconds 150 --screenshot "line:$(shot_at hud):$work/level0-hud.png" \
    --screenshot "line:$(shot_at family):$work/level0-family.png" \
    --screenshot "line:$(shot_at complete):$work/level0-complete.png" --trace "$work/level0.trace" \
    >"$work/level0.log" 2>&1 &
  level_pid=$!
fi

# 0b. Free drive from the menu: the garage's showroom (the sports coupe on the
# turntable, bought with the coins given), the course panel, the zigzag course
# driven checkpoint by checkpoint through the car's own controller, the
# celebration at the finish and the completion panel. It plays in the background
# once level 0 is over (start_drive), so that the two long runs never share the
# machine: each runs on the game's clock, which a starved frame slows.
drive_pid=
start_drive() { :; }
if [[ -f $content/scenes/Menu.json && -f $content/scenes/FreeDrive.json ]]; then
  cat >"$work/drive.txt" <<'SCRIPT'
wait 0.3
click @Main_Menu.Play
click @Main_Menu.FreeMode
wait 1.5                            # the garage slides up
click @BusSelection.right
click @BusSelection.right
click @BusSelection.right
click @BusSelection.right
wait 1
# screenshot garage: the sports coupe on the turntable, its price and the buy button
click @BusSelection.buy
click @BusSelection.select
click @LevelSelection.LevelSelect(1)
wait 12.5                           # the loading panel: 1 s, then the 10-second bar
drive /Courses/Zigzag/CheckPoint0
wait 0.5
# screenshot course: the arrow turned to the next checkpoint, the pedals and the steering buttons
drive /Courses/Zigzag/CheckPoint1
drive /Courses/Zigzag/CheckPoint2
drive /Courses/Zigzag/CheckPoint3
drive /Courses/Zigzag/Finish
wait 4.5                            # the 4-second celebration
# screenshot finish
SCRIPT
  mkdir -p "$work/drive-config"  # no test ad over the panels looked at
  printf '{"ads": {"mediation": {"all": {"fill": 0}}, "network": {"all": {"fill": 0}}}}\n' >"$work/drive-config/noads.json"
  drive_at() { grep -n "^# screenshot $1\b" "$work/drive.txt" | cut -d: -f1; }
  start_drive() {
    play --data-dir "$work/drive" --scene Menu --set Accept=1 --set Coins=6000 --script "$work/drive.txt" \
      --quit-after-script --seconds 240 --config "$work/drive-config/noads.json" \
      --screenshot "line:$(drive_at garage):$work/garage.png" --screenshot "line:$(drive_at course):$work/course.png" \
      --screenshot "line:$(drive_at finish):$work/finish.png" --trace "$work/drive.trace" >"$work/drive.log" 2>&1 &
    drive_pid=$!
  }
fi
[[ -z $level_pid ]] && start_drive

# 1. The boot chain: the splash, then (once there is one) the main menu, the
# privacy gate passed before.
shots=(--screenshot "2.25:$work/splash.png")  # the bar shows from 2 s until the switch at 2.5 s
seconds=3
if [[ -f $content/scenes/Menu.json ]]; then
  shots+=(--screenshot "14:$work/menu.png")
  seconds=14.5
fi
play --data-dir "$work/boot" --set Accept=1 --seconds "$seconds" "${shots[@]}" >"$work/boot.log" 2>&1 || fail "boot run exited $? ($(tail -3 "$work/boot.log"))"
expect_png "$work/splash.png" 1280 720
if [[ -f $content/scenes/Menu.json ]]; then
  expect_png "$work/menu.png" 1280 720
  cmp -s "$work/splash.png" "$work/menu.png" && fail "the menu screenshot is the splash"
fi
# Quiet by default: the game's log lines go to the trace and to the data directory's
# log file, not to standard error; on a machine without a sound card the libraries'
# lists of where they looked are held back for the one line that says so.
grep -qF 'Pro :0' "$work/boot.log" && fail "the game's info lines reach stderr: $(grep -m1 -F 'Pro :0' "$work/boot.log")"
grep -qF 'Pro :0' "$work/boot/expecting.log" || fail "the log file $work/boot/expecting.log lacks the game's log"
(unset SDL_AUDIODRIVER && play --data-dir "$work/quiet" --seconds 0.3 >"$work/quiet.log" 2>&1) ||
  fail "a run with the machine's own sound exited $? ($(tail -3 "$work/quiet.log"))"
grep -q '^ALSA lib' "$work/quiet.log" && fail "ALSA's own lines reach stderr: $(grep -m1 '^ALSA lib' "$work/quiet.log")"

if [[ -n $docs ]]; then
  mkdir -p "$docs"
  [[ -f $work/splash.png ]] && cp "$work/splash.png" "$docs/screenshot-splash.png"
  [[ -f $work/menu.png ]] && cp "$work/menu.png" "$docs/screenshot-menu.png"
fi

if [[ -f $content/scenes/Menu.json ]]; then
  # 2. Clicks through the screen in a smaller window: the privacy gate, then Play;
  # the menu's music goes to SDL's file sound driver.
  cat >"$work/clicks.txt" <<'SCRIPT'
wait 0.5
click @Main_Menu.PrivacyAccept
wait 0.2
click @Main_Menu.Play
SCRIPT
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" play --data-dir "$work/clicks" --scene Menu --size 960x540 --script "$work/clicks.txt" --seconds 1.5 \
    --screenshot "1.2:$work/mode.png" --trace "$work/clicks.trace" >"$work/clicks.log" 2>&1 ||
    fail "click run exited $? ($(tail -3 "$work/clicks.log"))"
  expect_png "$work/mode.png" 960 540
  grep -q '"e":"active","obj":"/Canvas/ModePanel".*"v":true' "$work/clicks.trace" ||
    fail "Play did not open the mode panel"
  grep -q '"e":"quit"' "$work/clicks.trace" || fail "the run did not end with a quit"
  if [[ ! -s $work/sound.raw ]]; then
    fail "no sound was written"
  elif [[ -z $(tr -d '\0' <"$work/sound.raw" | head -c 1) ]]; then
    fail "the sound written is silence"
  fi

  # 3. A locked level's button lies under its lock: the click fails, naming both.
  cat >"$work/covered.txt" <<'SCRIPT'
wait 0.2
click @Main_Menu.PrivacyAccept
click @Main_Menu.Play
click @Main_Menu.CareerMode
click @Main_Menu.SelelctLevel(3)
SCRIPT
  play --data-dir "$work/covered" --scene Menu --script "$work/covered.txt" --seconds 3 >"$work/covered.log" 2>&1
  status=$?
  [[ $status == 1 ]] || fail "a covered click exited $status, not 1"
  grep -q 'line 5: /Canvas/LevelPanel/Levels/Level4 is covered at its centre .* by /Canvas/LevelPanel/Levels/Level4/Lock' \
    "$work/covered.log" || fail "no clear error for the covered click: $(cat "$work/covered.log")"
fi

# 5. The dance game on the gym's stage (level 5), shown from the level start in a copy
# of the content: jazz held through the window's pointer for 3 s, the bar half full.
# (docs/screenshot-dance.png comes from the chain that ends in it: level_shots_test.sh.)
if [[ -f $content/scenes/Gameplay.json ]]; then
  mkdir -p "$work/dance-content"
  cp -r "$content/." "$work/dance-content/"
  sed -i 's|{"name": "DanceStage", "active": false,|{"name": "DanceStage",|' "$work/dance-content/scenes/Gameplay.json"
  cat >"$work/dance.txt" <<'SCRIPT'
frames 2
click @Game_Play.SkipOk
wait 1
down Dance.jazzButton
wait 3
# screenshot dance
up Dance.jazzButton
SCRIPT
  play_on "$work/dance-content" --data-dir "$work/dance" --scene Gameplay \
    --set Levels=5 --set Accept=1 --script "$work/dance.txt" --quit-after-script --seconds 30 \
    --screenshot "line:$(grep -n '^# screenshot dance' "$work/dance.txt" | cut -d: -f1):$work/dance.png" \
    --trace "$work/dance.trace" >"$work/dance.log" 2>&1 || fail "the dance run exited $? ($(tail -3 "$work/dance.log"))"
  expect_png "$work/dance.png" 1280 720
  expect_colour "$work/dance.png" "the dance bar, half full" 400 530 100 20 ffca28 16
  grep -q '"e":"anim","obj":"/Levels/Level5/DanceStage/Dancer".*"play":"jazz"' "$work/dance.trace" ||
    fail "the dancer never danced jazz"
fi

# 0, continued: level 0's run, its HUD and its completion panel (colours from
# Gameplay.json: the action button, the task list's tick boxes, the completion
# box and its NEXT button).
if [[ -n $level_pid ]]; then
  wait "$level_pid"
  status=$?
  start_drive
  [[ $status == 0 ]] || fail "level 0 run exited $status ($(tail -3 "$work/level0.log"))"
  expect_png "$work/level0-hud.png" 1280 720
  expect_colour "$work/level0-hud.png" "the action button" 1090 682 168 18 e91e63 24
  for y in 139 197 255; do
    expect_colour "$work/level0-hud.png" "an empty tick box" 38 "$y" 24 24 d0d0d0 30
  done
  tasks=$(grep -c '"e":"text","obj":"/Canvas/TaskPanel/Task[012]/Label".*"v":"[^"]' "$work/level0.trace")
  [[ $tasks == 3 ]] || fail "level 0 set $tasks task lines, not 3"
  # The cut scene shows its people (figures in their clothes' colours, not the grey
  # of the walls) and the skip button over them.
  expect_png "$work/level0-family.png" 1280 720
  expect_colour "$work/level0-family.png" "the skip button" 1060 626 40 16 2b3a55 24
  read -r _ _ family_colours <<<"$("$probe" "$work/level0-family.png")"
  ((family_colours > 200)) || fail "the cut scene shows $family_colours colours: no figures in it"
  expect_png "$work/level0-complete.png" 1280 720
  expect_colour "$work/level0-complete.png" "the completion box" 300 180 60 70 2b3a55 12
  expect_colour "$work/level0-complete.png" "the NEXT button" 770 440 30 20 1e8449 8
  grep -q '"e":"active","obj":"/Canvas/CompletePenal".*"v":true' "$work/level0.trace" ||
    fail "level 0 did not show its completion panel"
  grep -q '"e":"pref","op":"set","key":"Coins","type":"int","v":250' "$work/level0.trace" ||
    fail "level 0 did not pay its 250 coins"
  grep -q '"e":"quit"' "$work/level0.trace" || fail "the level 0 run did not quit at the script's end"
  if [[ -n $docs ]]; then
    [[ -f $work/level0-hud.png ]] && cp "$work/level0-hud.png" "$docs/screenshot-level0.png"
    [[ -f $work/level0-complete.png ]] && cp "$work/level0-complete.png" "$docs/screenshot-complete.png"
    [[ -f $work/level0-family.png ]] && cp "$work/level0-family.png" "$docs/screenshot-family.png"
  fi
fi

# 0b, continued: free drive (colours from Menu.json and FreeDrive.json: the
# turntable, the price tag, the GAS pedal, the completion panel).
if [[ -n $drive_pid ]]; then
  wait "$drive_pid"
  status=$?
  [[ $status == 0 ]] || fail "free-drive run exited $status ($(tail -3 "$work/drive.log"))"
  expect_png "$work/garage.png" 1280 720
  expect_colour "$work/garage.png" "the turntable" 420 470 40 20 9aa5b8 20
  expect_colour "$work/garage.png" "the price tag" 524 506 60 14 f4d03f 10
  grep -q '"e":"active","obj":"/Showroom/Turntable/Bus4".*"v":true' "$work/drive.trace" ||
    fail "the garage did not show vehicle 4 on the turntable"
  expect_png "$work/course.png" 1280 720
  expect_colour "$work/course.png" "the GAS pedal" 1134 564 120 30 27ae60 40
  expect_colour "$work/course.png" "the steering buttons" 26 564 120 30 b4bcbc 30
  [[ $(grep -c '"e":"destroy","obj":"/Courses/Zigzag/CheckPoint' "$work/drive.trace") == 4 ]] ||
    fail "not every checkpoint of the course was taken"
  expect_png "$work/finish.png" 1280 720
  expect_colour "$work/finish.png" "the completion panel" 350 100 80 30 fbf6ee 8
  grep -q '"e":"body","obj":"/Cars/Car4".*"kinematic":true' "$work/drive.trace" || fail "the car was not stopped at the finish"
  grep -q '"e":"timescale".*"v":0' "$work/drive.trace" || fail "the finish did not freeze the game"
  grep -q '"e":"pref","op":"set","key":"Secore","type":"int","v":200' "$work/drive.trace" || fail "no score written"
  if [[ -n $docs ]]; then
    [[ -f $work/garage.png ]] && cp "$work/garage.png" "$docs/screenshot-garage.png"
    [[ -f $work/course.png ]] && cp "$work/course.png" "$docs/screenshot-free-drive.png"
    [[ -f $work/finish.png ]] && cp "$work/finish.png" "$docs/screenshot-free-drive-finish.png"
  fi
fi

# 0c. Level 0 with the keyboard alone: the menu's buttons with Enter as the focus
# finds them, SKIP, walking with the movement keys (`--walk-by keys`: the script's
# walk holds W/A/S/D toward the zone as a player would), Esc pausing and resuming,
# E for the action button, Space held on the brush button, Enter on the baking
# button. 0d. The same with a gamepad: A, the left stick, B; and the window losing
# its focus in the level, which pauses it until the player resumes. These two start
# once the runs above are over, so that no more than two levels play at once.
kb_pid= pad_pid=
if [[ -f $content/scenes/Menu.json && -f $content/scenes/Gameplay.json ]]; then
  cat >"$work/keys.txt" <<'SCRIPT'
wait 0.3
key Enter                           # Play: the main panel's first control has the focus
wait 0.1
key Enter                           # Career
wait 0.1
key Enter                           # the first level
wait 14
key Enter                           # SKIP
wait 0.2
walk PlayerHandler.TriggerPoint1
wait 0.5
key Escape                          # pause
wait 0.5
# screenshot keys-pause
key Escape                          # resume
wait 0.2
key E                               # the action button
wait 2.5                            # the brush button appears and takes the focus
key Space down
wait 1
# screenshot keys-brush
wait 2
key Space up
walk PlayerHandler.TriggerPoint2
wait 0.3
key E
wait 7.3
walk PlayerHandler.TriggerPoint3
wait 0.3
key E
wait 2.3
key Enter                           # the baking button
wait 6.3
walk PlayerHandler.TriggerPoint4
wait 1.5
key E
wait 4.3
SCRIPT
  cat >"$work/pad.txt" <<'SCRIPT'
wait 0.3
pad connect
wait 0.2
pad a                               # Play
wait 0.2
pad a                               # Career
wait 0.2
pad a                               # the first level
wait 14
pad a                               # SKIP
wait 0.2
walk PlayerHandler.TriggerPoint1
wait 0.5
window focus-lost                   # pauses the level as its pause button does
wait 1
window focus-gained                 # the pause panel waits for the player
wait 0.5
pad b                               # resume
wait 0.2
pad a                               # the action button
wait 2.5
pad a down                          # the brush
wait 3
pad a up
walk PlayerHandler.TriggerPoint2
wait 0.3
pad a
wait 7.3
walk PlayerHandler.TriggerPoint3
wait 0.3
pad a
wait 2.3
pad a                               # the baking button
wait 6.3
walk PlayerHandler.TriggerPoint4
wait 1.5
pad a
wait 4.3
SCRIPT
  play --data-dir "$work/keys" --scene Menu --set Accept=1 --script "$work/keys.txt" --walk-by keys \
    --quit-after-script --config "$work/level0-config/noads.json" --seconds 400 \
    --screenshot "line:$(grep -n '^# screenshot keys-pause' "$work/keys.txt" | cut -d: -f1):$work/keys-pause.png" \
    --screenshot "line:$(grep -n '^# screenshot keys-brush' "$work/keys.txt" | cut -d: -f1):$work/keys-brush.png" \
    --trace "$work/keys.trace" >"$work/keys.log" 2>&1 &
  kb_pid=$!
  play --data-dir "$work/pad" --scene Menu --set Accept=1 --script "$work/pad.txt" --walk-by pad --size 640x360 \
    --quit-after-script --config "$work/level0-config/noads.json" --seconds 400 \
    --trace "$work/pad.trace" >"$work/pad.log" 2>&1 &
  pad_pid=$!
fi

# 6. The settings with the keys: a slider moved with the arrows, the steering wheel
# chosen (and drawn as the chosen one), the key panel opened and the action key
# rebound to Q; Esc leaves the key panel.
if [[ -f $content/scenes/Menu.json ]]; then
  cat >"$work/settings.txt" <<'SCRIPT'
wait 0.3
key Tab                             # Play -> Store
key Tab                             # -> Settings
key Enter
wait 0.1
key Left                            # the music slider has the focus: down a twentieth
key Down                            # the effects slider
key Down                            # the steering wheel button
key Enter
wait 0.1
# screenshot settings
key Down                            # Save
key Left                            # Keys
key Enter
wait 0.1
key Right                           # the action's row
key Enter
key Q
wait 0.1
# screenshot keys
key Escape
wait 0.1
SCRIPT
  play --data-dir "$work/settings" --scene Menu --set Accept=1 --script "$work/settings.txt" --quit-after-script \
    --seconds 20 --screenshot "line:$(grep -n '^# screenshot settings' "$work/settings.txt" | cut -d: -f1):$work/settings.png" \
    --screenshot "line:$(grep -n '^# screenshot keys' "$work/settings.txt" | cut -d: -f1):$work/keys.png" \
    --trace "$work/settings.trace" >"$work/settings.log" 2>&1 || fail "settings run exited $? ($(tail -3 "$work/settings.log"))"
  grep -q '"e":"value","obj":"/Canvas/SettingsPanel/MusicSlider".*"v":0.95' "$work/settings.trace" ||
    fail "Left did not move the music slider"
  grep -q '"e":"car",.*"steering":2' "$work/settings.trace" || fail "Enter on the wheel button did not choose the wheel"
  grep -q '"e":"pref","op":"set","key":"Key.Action","type":"int","v":20' "$work/settings.trace" ||
    fail "the action key was not rebound to Q"
  grep -q '"e":"text","obj":"/Canvas/SettingsPanel/KeysPanel/ActionKey/Label".*"v":"Action / hold: Q"' \
    "$work/settings.trace" || fail "the action's row does not say Q"
  grep -q '"e":"active","obj":"/Canvas/SettingsPanel/KeysPanel".*"v":false' "$work/settings.trace" ||
    fail "Esc did not leave the key panel"
  expect_png "$work/settings.png" 1280 720
  # The chosen mode's button: a white border inside it; the focus: an amber ring.
  expect_colour "$work/settings.png" "the chosen steering mode's border" 531 505 2 30 ffffff 10
  expect_colour "$work/settings.png" "the focus ring" 524 505 2 30 ffc107 40
  expect_png "$work/keys.png" 1280 720
  if [[ -n $docs ]]; then
    cp "$work/settings.png" "$docs/screenshot-settings.png"
    cp "$work/keys.png" "$docs/screenshot-keys.png"
  fi
fi

# 0c and 0d, continued.
t_of() { grep -F "\"cmd\":\"$2\"" "$1" | head -1 | sed 's/.*"t":\([0-9.]*\),.*/\1/'; }
for run in keys pad; do
  pid=$kb_pid
  [[ $run == pad ]] && pid=$pad_pid
  [[ -n $pid ]] || continue
  wait "$pid"
  status=$?
  [[ $status == 0 ]] || fail "level 0 by $run exited $status ($(tail -3 "$work/$run.log"))"
  grep -q '"e":"active","obj":"/Canvas/CompletePenal".*"v":true' "$work/$run.trace" ||
    fail "level 0 by $run did not reach its completion panel"
  grep -q '"e":"pref","op":"set","key":"Coins","type":"int","v":250' "$work/$run.trace" ||
    fail "level 0 by $run did not pay its 250 coins"
  for b in BurshButton BakingButton; do
    grep -q "\"e\":\"focus\",\"obj\":\"/Canvas/$b\"" "$work/$run.trace" || fail "by $run, $b never had the focus"
  done
done
if [[ -n $kb_pid ]]; then
  # Esc paused (the panel, time scale 0) and Esc resumed.
  sed -n '/"cmd":"key Escape"/,$p' "$work/keys.trace" | grep -q '"e":"active","obj":"/Canvas/Pause_Penal".*"v":true' ||
    fail "Esc did not show the pause panel"
  [[ $(grep -c '"e":"timescale","v":0' "$work/keys.trace") -ge 1 ]] || fail "Esc did not stop the clock"
  expect_png "$work/keys-pause.png" 1280 720
  expect_colour "$work/keys-brush.png" "the focus ring round the brush button" 1078 420 2 60 ffc107 40
  if [[ -n $docs ]]; then
    cp "$work/keys-brush.png" "$docs/screenshot-keys-brush.png"
  fi
fi
if [[ -n $pad_pid ]]; then
  # Losing the focus paused the level: the pause panel, the clock stopped until B.
  after_lost=$(sed -n '/"cmd":"window focus-lost"/,/"cmd":"pad b"/p' "$work/pad.trace")
  grep -q '"e":"active","obj":"/Canvas/Pause_Penal".*"v":true' <<<"$after_lost" ||
    fail "losing the focus did not show the pause panel"
  grep -q '"e":"active","obj":"/Canvas/Pause_Penal".*"v":false' <<<"$after_lost" &&
    fail "the pause panel went before the player resumed"
  lost=$(t_of "$work/pad.trace" "wait 1") back=$(t_of "$work/pad.trace" "pad b")
  [[ -n $lost && $lost == "$back" ]] || fail "the game clock ran while the window was away ($lost, then $back)"
  sed -n '/"cmd":"pad b"/,$p' "$work/pad.trace" | grep -q '"e":"active","obj":"/Canvas/Pause_Penal".*"v":false' ||
    fail "B did not resume"
fi

# 7. The window's settings file in the data directory: a run at 900x500 leaves it,
# the next run without --size opens at 900x500 again, and a broken file is ignored
# with one line and the default size.
if [[ -f $content/scenes/Menu.json ]]; then
  play --data-dir "$work/remember" --scene Menu --size 900x500 --seconds 0.4 >"$work/remember1.log" 2>&1 ||
    fail "the first remembering run exited $? ($(tail -3 "$work/remember1.log"))"
  grep -q '"width": 900, "height": 500' "$work/remember/window.json" 2>/dev/null ||
    fail "no window size in $work/remember/window.json: $(cat "$work/remember/window.json" 2>&1)"
  play --data-dir "$work/remember" --scene Menu --seconds 0.6 --screenshot "0.4:$work/remembered.png" \
    >"$work/remember2.log" 2>&1 || fail "the second remembering run exited $? ($(tail -3 "$work/remember2.log"))"
  expect_png "$work/remembered.png" 900 500
  mkdir -p "$work/broken"
  printf '{"width": 900,' >"$work/broken/window.json"
  play --data-dir "$work/broken" --scene Menu --seconds 0.6 --screenshot "0.4:$work/unremembered.png" \
    >"$work/broken.log" 2>&1 || fail "the run with a broken window file exited $? ($(tail -3 "$work/broken.log"))"
  expect_png "$work/unremembered.png" 1280 720
  [[ $(grep -c 'window.json:1: .*the window opens at its default size' "$work/broken.log") == 1 ]] ||
    fail "no one-line warning for the broken window file: $(cat "$work/broken.log")"
fi

# 8. The level grid and level 0's HUD at 4:3, 16:9 and 21:9 (the layouts themselves
# are checked in window_tests), once the background runs are over, so that they do
# not slow those down. The HUD's run starts in the gameplay scene, so that a slow
# software renderer at the largest size does not outlast the cut scene it skips.
if [[ -f $content/scenes/Menu.json && -f $content/scenes/Gameplay.json ]]; then
  cat >"$work/grid.txt" <<'SCRIPT'
wait 0.3
click @Main_Menu.Play
click @Main_Menu.CareerMode
wait 0.5
SCRIPT
  cat >"$work/hud.txt" <<'SCRIPT'
wait 0.5
click @Game_Play.SkipOk
walk PlayerHandler.TriggerPoint1
wait 0.5
SCRIPT
  for size in 800x600 1280x720 2560x1080; do
    play --data-dir "$work/size-$size" --scene Menu --set Accept=1 --size "$size" --script "$work/grid.txt" \
      --quit-after-script --seconds 60 --screenshot "line:99:$work/levels-$size.png" >"$work/grid-$size.log" 2>&1 ||
      fail "the level grid's run at $size exited $? ($(tail -3 "$work/grid-$size.log"))"
    play --data-dir "$work/size-$size" --scene Gameplay --size "$size" --script "$work/hud.txt" --quit-after-script \
      --seconds 90 --screenshot "line:99:$work/hud-$size.png" >"$work/hud-$size.log" 2>&1 ||
      fail "the HUD's run at $size exited $? ($(tail -3 "$work/hud-$size.log"))"
    expect_png "$work/levels-$size.png" "${size%x*}" "${size#*x}"
    expect_png "$work/hud-$size.png" "${size%x*}" "${size#*x}"
    if [[ -n $docs ]]; then
      [[ -f $work/levels-$size.png ]] && cp "$work/levels-$size.png" "$docs/screenshot-levels-$size.png"
      [[ -f $work/hud-$size.png ]] && cp "$work/hud-$size.png" "$docs/screenshot-hud-$size.png"
    fi
  done
fi

# 4. ImGui keeps no imgui.ini (nor anything else) in the working directory.
leftovers=$(find "$work" -maxdepth 1 -type f ! -name '*.png' ! -name '*.log' ! -name '*.txt' ! -name '*.trace' ! -name '*.raw')
[[ -z $leftovers ]] || fail "files left in the working directory: $leftovers"

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "ok"
