#!/usr/bin/env bash
# Runs each fuzz target for a fixed number of executions from its seed corpus
# (tests/fuzz/corpus/<name>, copied, so the repository stays as it is), with a fixed
# seed. A crash, a sanitizer report, a leak or an input slower than 10 s fails the
# run; the input that did it is kept in KEEP_DIR (default: a temporary folder).
# Usage: run_fuzz.sh FUZZ_BUILD_DIR [RUNS] [KEEP_DIR]
set -u
dir=$1
runs=${2:-20000}
here=$(cd "$(dirname "$0")" && pwd)
# The configuration target writes each input to a file, and libFuzzer keeps its
# corpus in files: on a busy disk that is most of the time, so memory is used where
# there is a tmpfs.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
work=$(mktemp -d)
keep=${3:-$work/keep}
trap 'rm -rf "$work"' EXIT
mkdir -p "$keep"
start=$(date +%s.%N)
# One target: its log and its figures ("STATUS EXECS SECONDS") in $work/NAME.*.
fuzz_one() {  # NAME
  local name=$1 bin=$dir/${1}_fuzz t0 status
  if [ ! -x "$bin" ]; then
    echo "127 0 0" >"$work/$name.result"
    return
  fi
  mkdir -p "$work/$name"
  cp "$here/corpus/$name/"* "$work/$name/"
  t0=$(date +%s.%N)
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$bin" -runs="$runs" -seed=1 -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$keep/$name-" "$work/$name" >"$work/$name.log" 2>&1
  status=$?
  echo "$status $(grep -m1 'stat::number_of_executed_units' "$work/$name.log" | awk '{ print $2 }') \
$(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')" >"$work/$name.result"
}
targets=(jsonc script config)
for name in "${targets[@]}"; do fuzz_one "$name" & done
wait
failed=0
total=0
for name in "${targets[@]}"; do
  read -r status execs took <"$work/$name.result"
  if [ "$status" -eq 127 ]; then
    echo "FAILED: no $dir/${name}_fuzz"
    failed=$((failed + 1))
  elif [ "$status" -ne 0 ]; then
    echo "FAILED: ${name}_fuzz exited $status after ${execs:-?} executions:"
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$work/$name.log" | head -8
    failed=$((failed + 1))
  else
    echo "ok: ${name}_fuzz ${execs} executions, corpus $(ls "$work/$name" | wc -l) inputs, ${took} s"
  fi
  total=$((total + ${execs:-0}))
done
elapsed=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
echo "fuzzing: $total executions over ${#targets[@]} targets, $failed failed, ${elapsed} s"
[ "$failed" -eq 0 ]
