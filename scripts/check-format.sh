#!/usr/bin/env bash
# Checks every tracked C++ file against .clang-format without changing it; prints
# each file that would change and exits 1 if there is any.
#   scripts/check-format.sh [CLANG_FORMAT]
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${1:-${CLANG_FORMAT:-clang-format}}
command -v "$clang_format" >/dev/null || { echo "check-format: $clang_format not found" >&2; exit 2; }
status=0
while IFS= read -r -d '' file; do
  if ! "$clang_format" --dry-run -Werror "$file" 2>/dev/null; then
    echo "not formatted: $file"
    status=1
  fi
done < <(git ls-files -z -- '*.cpp' '*.hpp' '*.h' '*.cc')
exit $status
