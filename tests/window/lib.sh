# What the window scripts that play the gameplay scene share: a scratch directory that
# is also the working directory, software GL and dummy audio, the failure count, and
# `play`, the game in a window without a screen (an offscreen GL context, or a virtual
# X display). A script sets `exe` and `content` and sources this file; it skips (77)
# when there is no gameplay scene or no way to open a window here.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"  # Mesa's leaks; see play_test.sh
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if [[ ! -f $content/scenes/Gameplay.json ]]; then
  echo "SKIP: no gameplay scene"
  exit 77
fi
if SDL_VIDEODRIVER=offscreen "$exe" play --content "$content" --data-dir "$work/probe" --seconds 0 >"$work/probe.log" 2>&1; then
  play() { SDL_VIDEODRIVER=offscreen "$exe" play --content "$content" "$@"; }
elif command -v xvfb-run >/dev/null; then
  play() { xvfb-run -a "$exe" play --content "$content" "$@"; }
else
  echo "SKIP: no offscreen OpenGL and no xvfb-run"
  cat "$work/probe.log"
  exit 77
fi
