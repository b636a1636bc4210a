#!/usr/bin/env bash
# The installed game is relocatable: install into a folder, move the folder, run it
# from another working directory with nothing pointing at the source or build tree.
# Usage: install_test.sh CMAKE BUILD_DIR
set -u
cmake=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
ok() { passed=$((passed + 1)); echo "ok: $1"; }
bad() { failed=$((failed + 1)); echo "FAILED: $1"; }

"$cmake" --install "$build" --prefix "$work/first" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  echo "FAILED: cmake --install"
  exit 1
}
mv "$work/first" "$work/moved"
mkdir "$work/elsewhere"
cd "$work/elsewhere" || exit 1
unset EXPECTING_CONTENT EXPECTING_FONT
exe=$work/moved/bin/expecting

# The boot chain, splash to menu, on the moved copy's own content.
"$exe" run --seconds 13 --data-dir "$work/data" --trace "$work/trace" 2>"$work/run.err"
st=$?
if [ $st -eq 0 ]; then ok "the moved copy runs"; else bad "the moved copy exits $st: $(cat "$work/run.err")"; fi
if grep -qF '"e":"scene","name":"Menu","op":"opened"' "$work/trace"; then
  ok "the moved copy boots to the menu"
else
  bad "no menu in the moved copy's trace"
fi
"$exe" check >"$work/check.out" 2>&1
st=$?
if [ $st -eq 0 ]; then ok "check finds the moved copy's content"; else bad "check exits $st: $(cat "$work/check.out")"; fi
if [ -z "$(ls -A "$work/elsewhere")" ]; then ok "nothing is written to the working directory"; else bad "files left in the working directory"; fi

# The window, when the build has one: the moved launcher finds expecting-play, which
# finds the content and its font beside it.
if [ -x "$work/moved/bin/expecting-play" ]; then
  export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"  # Mesa's leaks, as in the window test
  play=("$exe" play --seconds 3 --data-dir "$work/play-data" --trace "$work/play-trace" --screenshot "2.5:$work/shot.png")
  if SDL_VIDEODRIVER=offscreen "${play[@]}" >"$work/play.err" 2>&1; then
    st=0
  elif command -v xvfb-run >/dev/null; then
    xvfb-run -a "${play[@]}" >"$work/play.err" 2>&1
    st=$?
  else
    st=77
  fi
  if [ $st -eq 77 ]; then
    echo "skipped: no offscreen OpenGL and no xvfb-run for the window"
  elif [ $st -eq 0 ] && [ -s "$work/shot.png" ] && grep -qF '"name":"Splash","op":"opened"' "$work/play-trace"; then
    ok "the moved copy plays in a window"
  else
    bad "the moved copy's play exits $st: $(cat "$work/play.err")"
  fi
  if grep -qi 'font' "$work/play.err"; then bad "play warns about its font: $(cat "$work/play.err")"; else ok "play finds its font"; fi
fi

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
