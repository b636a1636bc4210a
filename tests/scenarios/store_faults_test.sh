#!/usr/bin/env bash
# The game over a preference store in trouble, as a player meets it:
#  1. another process holds the write lock while a 14 s boot run plays (headless,
#     in well under a second) until a moment after the run met it: the run keeps its frame rate
#     (the old store waited a second on every frame), says once that saving
#     stalled, and its last save waits for the lock to go and saves;
#  2. another process holds the store in exclusive locking mode for the whole run:
#     the run goes on (its last save gives up after its wait), and the stored
#     progress (coins, volumes) is not replaced by the first-launch writes of a
#     store that read as empty;
#  3. the data directory is read-only (the run drops to an unprivileged user when
#     it runs as root): nothing is moved aside, the values are read, the log says
#     saving is off, and the store is as it was.
# Usage: store_faults_test.sh EXPECTING_BINARY CONTENT_DIR
# Needs the sqlite3 command-line shell for the lock holders.
set -u
bin=$1
content=$2
work=$(mktemp -d)
chmod 755 "$work"
holder_pids=()
cleanup() {
  for p in "${holder_pids[@]}"; do kill "$p" 2>/dev/null; done
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok: $1"; }
bad() { failed=$((failed + 1)); echo "FAILED: $1"; }
if ! command -v sqlite3 >/dev/null; then
  echo "sqlite3 shell not installed (scripts/setup.sh installs it)"
  exit 77
fi

seed_store() {  # DIR
  "$bin" prefs --data-dir "$1" set Coins 5000 >/dev/null &&
    "$bin" prefs --data-dir "$1" set FirstPlay -1 >/dev/null &&
    "$bin" prefs --data-dir "$1" set BackGroundPrefeb 0.25 >/dev/null &&
    "$bin" prefs --data-dir "$1" set UiEffectprefeb 0.5 >/dev/null
}
# Starts a sqlite3 shell on FILE that runs SQL, prints "held" and keeps the
# connection (and its lock) for SECONDS, or until its feeder is killed; waits until
# it holds the lock. The feeder becomes the sleep, so killing it ends the shell's
# input and the shell with it, and nothing is left holding the test's output.
hold() {  # FILE SQL SECONDS OUT
  mkfifo "$4.in"
  sqlite3 "$1" <"$4.in" >"$4" 2>&1 &
  holder_pids+=($!)
  (printf '%s\n.print held\n' "$2"; exec sleep "$3") >"$4.in" &
  holder_pids+=($!)
  for _ in $(seq 100); do grep -q held "$4" 2>/dev/null && return 0; sleep 0.05; done
  return 1
}
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

# 1. A write lock held elsewhere during the boot chain.
d=$work/d1
seed_store "$d"
hold "$d/prefs.sqlite" "BEGIN IMMEDIATE;" 10 "$work/h1" || bad "the lock holder did not start: $(cat "$work/h1")"
# The lock goes a moment after the run has met it (not after a fixed time, which a slow
# machine may spend before the run's first save), at the latest after 10 s.
feeder=${holder_pids[-1]}
: >"$work/e1"
(for _ in $(seq 200); do grep -q 'cannot save preferences' "$work/e1" && break; sleep 0.05; done
  sleep 0.3
  kill "$feeder" 2>/dev/null) &
releaser=$!
t0=$(now)
"$bin" run --content "$content" --data-dir "$d" --trace "$work/t1" --seconds 14 2>"$work/e1"
status=$?
wait "$releaser"
took=$(elapsed "$t0")
[ "$status" -eq 0 ] && ok "boot run under a held lock exits 0" || bad "boot run under a held lock exits $status"
# The old store waited a second per frame: 14 s of frames took minutes.
if awk -v t="$took" 'BEGIN { exit !(t < 10) }'; then ok "boot run under a held lock took ${took} s"; else bad "boot run under a held lock took ${took} s"; fi
grep -qF '"name":"Menu","op":"opened"' "$work/t1" && ok "the menu opens" || bad "the menu never opened"
stalls=$(cat "$work/e1" "$work/t1" | grep -c 'cannot save preferences')
resumes=$(grep -c 'preferences are saved to .* again' "$work/t1")
[ "$stalls" -ge 1 ] && [ "$stalls" -le 2 ] && ok "the stall is said once (stderr and trace)" || bad "stall lines: $stalls"
[ "$resumes" -eq 1 ] && ok "the recovery is said once" || bad "recovery lines: $resumes"
"$bin" prefs --data-dir "$d" get RateUsPanel >/dev/null 2>&1 && ok "the launch writes were saved after the lock went" ||
  bad "the launch writes never reached the store"
[ "$("$bin" prefs --data-dir "$d" get Coins)" = 5000 ] && ok "the coins are kept" || bad "coins changed"

# 2. An exclusive lock held elsewhere for the whole run.
d=$work/d2
seed_store "$d"
hold "$d/prefs.sqlite" "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;" 30 "$work/h2" ||
  bad "the exclusive holder did not start: $(cat "$work/h2")"
t0=$(now)
"$bin" run --content "$content" --data-dir "$d" --trace "$work/t2" --seconds 14 2>"$work/e2"
status=$?
took=$(elapsed "$t0")
[ "$status" -eq 0 ] && ok "run under an exclusive lock exits 0" || bad "run under an exclusive lock exits $status"
awk -v t="$took" 'BEGIN { exit !(t < 10) }' && ok "run under an exclusive lock took ${took} s" ||
  bad "run under an exclusive lock took ${took} s"
grep -qF 'cannot read preference store' "$work/e2" && ok "the log says the store cannot be read" ||
  bad "no line says the store cannot be read: $(head -c 300 "$work/e2")"
kill "${holder_pids[-1]}" 2>/dev/null
wait "${holder_pids[-1]}" "${holder_pids[-2]}" 2>/dev/null
"$bin" prefs --data-dir "$d" list >"$work/p2" 2>&1
for line in 'Coins int 5000' 'FirstPlay int -1' 'BackGroundPrefeb float 0.25' 'UiEffectprefeb float 0.5'; do
  grep -qx "$line" "$work/p2" && ok "kept: $line" || bad "lost: $line ($(tr '\n' ' ' <"$work/p2"))"
done
ls "$d" | grep -q corrupt && bad "a locked store was moved aside" || ok "nothing moved aside"

# 3. A read-only data directory.
d=$work/d3
seed_store "$d"
before=$("$bin" prefs --data-dir "$d" list)
as_player=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R 65534:65534 "$d"
  as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 755 "$work"
  cp "$bin" "$work/expecting" && chmod 755 "$work/expecting"
  cp -r "$content" "$work/content" && chmod -R a+rX "$work/content"
  mkdir -p "$work/out" && chmod 777 "$work/out"
  run_bin=$work/expecting
  run_content=$work/content
else
  mkdir -p "$work/out"
  run_bin=$bin
  run_content=$content
fi
chmod 555 "$d"
"${as_player[@]}" "$run_bin" run --content "$run_content" --data-dir "$d" --scene Menu --seconds 3 \
  --trace "$work/out/t3" 2>"$work/e3"
status=$?
[ "$status" -eq 0 ] && ok "run over a read-only directory exits 0" || bad "run over a read-only directory exits $status: $(head -c 300 "$work/e3")"
grep -qF 'saving is off' "$work/e3" && ok "the log says saving is off" || bad "no line says saving is off: $(head -c 300 "$work/e3")"
ls "$d" | grep -q corrupt && bad "a read-only store was moved aside" || ok "nothing moved aside"
grep -qF '"e":"text","obj":"/Canvas/CoinBar/CoinLabel","ref":["Main_Menu.TotalScore"],"v":"5000"' "$work/out/t3" &&
  ok "the menu shows the stored coins" || bad "the menu does not show 5000 coins"
chmod 755 "$d"
[ "$("$bin" prefs --data-dir "$d" list)" = "$before" ] && ok "the store is as it was" || bad "the store changed"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
