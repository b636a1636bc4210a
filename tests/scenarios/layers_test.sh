#!/usr/bin/env bash
# The layer check: the source tree keeps docs/layers.md, and the check itself finds
# a forbidden include (naming file, line and arrow), allows arrows through other
# layers and listed exceptions, and refuses a folder the table does not know.
# Usage: layers_test.sh SOURCE_DIR
set -u
src=$(realpath "$1")
check=$src/scripts/check-layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
ok() { passed=$((passed + 1)); echo "ok: $1"; }
bad() { failed=$((failed + 1)); echo "FAILED: $1"; }

if out=$(bash "$check" "$src" 2>&1); then ok "the source tree keeps its layers"; else bad "the source tree: $out"; fi

# A small tree: base <- core <- ui, with one exception.
mkdir -p "$work/docs" "$work/engine/base" "$work/engine/core" "$work/engine/ui" "$work/engine/extra" "$work/game" "$work/app"
cat >"$work/docs/layers.md" <<'TABLE'
| Folder | May use |
|---|---|
| `engine/base` | nothing |
| `engine/core` | `engine/base` |
| `engine/ui` | `engine/core` |

| File | May also use |
|---|---|
| `engine/core/world.cpp` | `engine/ui` |
TABLE
printf '#pragma once\n' >"$work/engine/base/ids.hpp"
printf '#include "engine/base/ids.hpp"\n#include <vector>\n' >"$work/engine/core/object.hpp"
printf '#include "engine/core/object.hpp"\n#include "engine/ui/widgets.hpp"\n' >"$work/engine/core/world.cpp"
printf '#include "engine/base/ids.hpp"\n#include "engine/core/object.hpp"\n' >"$work/engine/ui/widgets.hpp"
if out=$(bash "$check" "$work" 2>&1); then ok "arrows through a layer and an exception pass"; else bad "sound tree: $out"; fi

printf '// the base reaching up\n  #  include "engine/core/object.hpp"\n' >"$work/engine/base/log.hpp"
printf '#include "engine/ui/widgets.hpp"\n' >"$work/engine/core/object.cpp"
printf '#include "engine/base/ids.hpp"\n' >"$work/engine/extra/thing.cpp"
out=$(bash "$check" "$work" 2>&1)
st=$?
[ $st -eq 1 ] && ok "forbidden includes fail the check" || bad "the check exits $st"
grep -qF 'engine/base/log.hpp:2: engine/base may not use engine/core (#include "engine/core/object.hpp"' <<<"$out" &&
  ok "names file, line and arrow" || bad "no line for log.hpp in: $out"
grep -qF 'engine/core/object.cpp:1: engine/core may not use engine/ui' <<<"$out" &&
  ok "an exception is for its own file only" || bad "no line for object.cpp in: $out"
grep -qF 'engine/extra/thing.cpp:1: folder engine/extra is not in' <<<"$out" &&
  ok "an unknown folder is refused" || bad "no line for engine/extra in: $out"
grep -qF '3 forbidden include(s)' <<<"$out" && ok "counts them" || bad "count: $out"

rm "$work/docs/layers.md"
bash "$check" "$work" >/dev/null 2>&1
st=$?
[ $st -eq 2 ] && ok "no table is an error of its own" || bad "without a table the check exits $st"

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
