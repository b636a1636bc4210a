#!/usr/bin/env bash
# The headless binary neither links nor loads the window's libraries: no SDL, no GL,
# no epoxy, no X or Wayland client, nothing of the sound stack.
# Usage: links_test.sh EXPECTING_BINARY
set -u
bin=$1
libs=$(ldd "$bin") || { echo "FAILED: ldd $bin"; exit 1; }
forbidden=$(grep -Ei 'libSDL|libepoxy|libGL|libEGL|libX11|libxcb|libwayland|libasound|libpulse|libdbus|libimgui' <<<"$libs")
if [ -n "$forbidden" ]; then
  echo "FAILED: $bin loads window libraries:"
  echo "$forbidden"
  exit 1
fi
echo "ok: $bin loads $(wc -l <<<"$libs") libraries, none of the window's"
