#!/usr/bin/env bash
# `expecting play` without a screen: SDL's offscreen driver with Mesa's software
# OpenGL (or a virtual X server where offscreen has no GL), no sound device.
# Checks the boot chain's screenshots, clicks that go through the UI's hit test,
# a covered button failing its script line, and that nothing is left in the
# working directory.
#   play_test.sh EXPECTING PNG_PROBE CONTENT_DIR [DOCS_DIR]
# With DOCS_DIR the splash and menu screenshots are copied there as well.
set -u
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
  play() { SDL_VIDEODRIVER=offscreen "$exe" play --content "$content" "$@"; }
elif command -v xvfb-run >/dev/null; then
  play() { xvfb-run -a "$exe" play --content "$content" "$@"; }
else
  echo "SKIP: no offscreen OpenGL and no xvfb-run"
  cat "$work/probe.log"
  exit 77
fi

# A screenshot is WIDTH x HEIGHT and shows more than one colour.
expect_png() {
  local file=$1 w=$2 h=$3
  if [[ ! -s $file ]]; then
    fail "no screenshot $file"
    return
  fi
  local got
  got=$("$probe" "$file") || { fail "$file is not a PNG"; return; }
  read -r gw gh colours <<<"$got"
  [[ $gw == "$w" && $gh == "$h" ]] || fail "$file is ${gw}x${gh}, not ${w}x${h}"
  ((colours > 2)) || fail "$file has $colours colours: a blank screen"
}

# 1. The boot chain: the splash, then (once there is one) the main menu, the
# privacy gate passed before.
shots=(--screenshot "1.5:$work/splash.png")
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

# 4. ImGui keeps no imgui.ini (nor anything else) in the working directory.
leftovers=$(find "$work" -maxdepth 1 -type f ! -name '*.png' ! -name '*.log' ! -name '*.txt' ! -name '*.trace' ! -name '*.raw')
[[ -z $leftovers ]] || fail "files left in the working directory: $leftovers"

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "ok"
