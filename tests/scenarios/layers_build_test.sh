#!/usr/bin/env bash
# A wrong include fails the build: a copy of the source tree configures and builds
# its bottom library, then the log (engine/base) includes the world (engine/core)
# and the next build of that library stops at the layer check, naming the file, the
# line and the arrow, before anything compiles.
# Usage: layers_build_test.sh CMAKE SOURCE_DIR
set -u
cmake=$1
src=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
ok() { passed=$((passed + 1)); echo "ok: $1"; }
bad() { failed=$((failed + 1)); echo "FAILED: $1"; }

mkdir "$work/src"
tar -C "$src" --exclude='./build*' --exclude='./.git' -cf - . | tar -C "$work/src" -xf -
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
"$cmake" -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEXPECTING_WINDOW=OFF \
  -DEXPECTING_BENCH=OFF "${launcher[@]}" >"$work/configure.log" 2>&1 || {
  cat "$work/configure.log"
  echo "FAILED: configure"
  exit 1
}

if "$cmake" --build "$work/build" --target engine_base >"$work/clean.log" 2>&1; then
  ok "the tree as it stands builds"
else
  bad "the unchanged tree: $(tail -20 "$work/clean.log")"
fi

log=$work/src/engine/base/log.cpp
sed -i '0,/^#include <cstdio>/s//#include <cstdio>\n\n#include "engine\/core\/world.hpp"/' "$log"
line=$(grep -n '"engine/core/world.hpp"' "$log" | cut -d: -f1)
"$cmake" --build "$work/build" --target engine_base >"$work/wrong.log" 2>&1
st=$?
[ $st -ne 0 ] && ok "a wrong include fails the build" || bad "the build with a wrong include exits 0"
grep -qF "engine/base/log.cpp:$line: engine/base may not use engine/core (#include \"engine/core/world.hpp\"" \
  "$work/wrong.log" && ok "the failure names file, line and arrow" || bad "no such line in: $(cat "$work/wrong.log")"
grep -q 'log\.cpp\.o' "$work/wrong.log" && bad "the wrong file was compiled" || ok "it stops before compiling"

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
