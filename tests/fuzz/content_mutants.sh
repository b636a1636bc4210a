#!/usr/bin/env bash
# A short content-mutation smoke run: seeded mutants of the shipped scenes, each one
# checked (`check`) and played for 3 seconds (`run`). A mutant may be refused (exit 2)
# or fail a line (exit 1); it must never end on a signal, trip a sanitizer or hang.
# Usage: content_mutants.sh EXPECTING_BINARY CONTENT_DIR [MUTANTS] [SEED]
set -u
bin=$1
content=$2
count=${3:-20}
seed=${4:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
start=$(date +%s.%N)
scenes=()
while IFS= read -r f; do scenes+=("$f"); done < <(cd "$content" && find scenes -name '*.json' | sort)
[ ${#scenes[@]} -gt 0 ] || { echo "no scenes in $content"; exit 1; }

# One mutation of one file, chosen by the seed: drop, repeat or cut a line, change a
# number (to 0, -1, a huge one or a fraction), empty a string, swap two characters,
# or cut the file at a byte.
mutate() {  # SEED FILE
  awk -v s="$1" '
    { line[NR] = $0 }
    END {
      srand(s); n = NR; k = int(rand() * 8); at = 1 + int(rand() * n)
      for (i = 1; i <= n; i++) {
        l = line[i]
        if (i == at) {
          if (k == 0) continue
          if (k == 1) print l
          if (k == 2) l = substr(l, 1, int(length(l) / 2))
          if (k == 3) { split("0 -1 2147483648 1e308 0.5 -99999", v, " "); sub(/-?[0-9]+(\.[0-9]+)?/, v[1 + int(rand() * 6)], l) }
          if (k == 4) sub(/"[^"]*"/, "\"\"", l)
          if (k == 5 && length(l) > 2) { p = 1 + int(rand() * (length(l) - 1)); l = substr(l, 1, p - 1) substr(l, p + 1, 1) substr(l, p, 1) substr(l, p + 2) }
          if (k == 6) { sub(/true/, "false", l) || sub(/false/, "true", l) || sub(/[0-9]/, "", l) }
          if (k == 7) { printf "%s", substr(l, 1, int(rand() * length(l))); exit }
        }
        print l
      }
    }' "$2"
}

failed=0
refused=0
for ((m = 0; m < count; m++)); do
  s=$((seed * 1000 + m))
  scene=${scenes[$((s % ${#scenes[@]}))]}
  rm -rf "$work/c" "$work/d"
  cp -r "$content" "$work/c"
  mutate "$s" "$content/$scene" >"$work/c/$scene"
  for what in check run; do
    if [ "$what" = check ]; then
      timeout 60 "$bin" check "$work/c" >"$work/out" 2>&1
    else
      timeout 60 "$bin" run --content "$work/c" --data-dir "$work/d" --seconds 3 >"$work/out" 2>&1
    fi
    status=$?
    if [ "$status" -eq 124 ]; then
      echo "mutant $m ($scene, seed $s): $what hung"; failed=$((failed + 1))
    elif [ "$status" -gt 2 ]; then
      echo "mutant $m ($scene, seed $s): $what ended with status $status"; failed=$((failed + 1))
    elif grep -qE 'AddressSanitizer|LeakSanitizer|runtime error:' "$work/out"; then
      echo "mutant $m ($scene, seed $s): $what tripped a sanitizer:"; grep -m3 -E 'Sanitizer|runtime error' "$work/out"
      failed=$((failed + 1))
    fi
    [ "$what" = check ] && [ "$status" -eq 2 ] && refused=$((refused + 1))
  done
  if [ "$failed" -gt 0 ]; then
    mkdir -p "${MUTANT_KEEP:-$work/keep}"
    cp "$work/c/$scene" "${MUTANT_KEEP:-$work/keep}/mutant-$m-$(basename "$scene")"
  fi
done
elapsed=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
echo "content mutants: $count (seed $seed), $refused refused by check, $failed faults, ${elapsed} s"
[ "$failed" -eq 0 ]
