#!/usr/bin/env bash
# Checks every #include of engine/, game/ and app/ against the layer table of
# docs/layers.md: a folder may include its own headers and those of the folders it
# may use, directly or through them. Prints one "file:line: reason" per forbidden
# include and exits 1 if there is any (2 when the table cannot be read).
#   scripts/check-layers.sh [SOURCE_DIR]
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"
table=docs/layers.md
[ -r "$table" ] || { echo "check-layers: cannot read $table" >&2; exit 2; }

# Every quoted include of our own code, as "file<TAB>line<TAB>header".
includes() {
  find engine game app -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) | LC_ALL=C sort |
    xargs -r awk 'match($0, /^[ \t]*#[ \t]*include[ \t]*"(engine|game|app)\/[^"]*"/) {
      s = substr($0, RSTART, RLENGTH); sub(/^[^"]*"/, "", s); sub(/"$/, "", s)
      printf "%s\t%d\t%s\n", FILENAME, FNR, s }'
}

includes | awk -F'\t' -v table="$table" '
  function trim(s) { gsub(/^[ \t`]+|[ \t`]+$/, "", s); return s }
  # The folder a file or header belongs to: engine/X, game/X, app/window or app.
  function unit(p,   n, a) {
    n = split(p, a, "/")
    if (a[1] == "app") return (n > 2 ? a[1] "/" a[2] : "app")
    return a[1] "/" a[2]
  }
  function closure(u,   seen, stack, top, v, i, n, d) {
    delete seen; top = 0; stack[++top] = u; seen[u] = 1
    while (top > 0) {
      v = stack[top--]
      n = split(uses[v], d, ",")
      for (i = 1; i <= n; i++) if (d[i] != "" && !(d[i] in seen)) { seen[d[i]] = 1; stack[++top] = d[i] }
    }
    out = ""
    for (v in seen) out = out "," v
    reach[u] = out ","
  }
  BEGIN {
    # Rows of the two tables: "| folder | may use |" and "| file | may also use |".
    while ((getline line < table) > 0) {
      if (line !~ /^\|/) continue
      n = split(line, c, "|")
      if (n < 4) continue
      key = trim(c[2]); val = c[3]
      if (key !~ /^(engine|game|app)(\/|$)/) continue
      m = split(val, d, ",")
      list = ""
      for (i = 1; i <= m; i++) { t = trim(d[i]); if (t != "" && t != "-" && t != "nothing") list = list t "," }
      if (key ~ /\.(cpp|hpp|h)$/) extra[key] = "," list
      else { uses[key] = list; known[key] = 1 }
    }
    for (u in known) closure(u)
  }
  {
    file = $1; line = $2; header = $3
    from = unit(file); to = unit(header)
    if (from == to) next
    if (!(from in known)) {
      if (!(from in warned)) printf "%s:%d: folder %s is not in %s: add its row\n", file, line, from, table
      warned[from] = 1; bad++; next
    }
    if (index(reach[from], "," to ",")) next
    if (index(extra[file], "," to ",")) next
    printf "%s:%d: %s may not use %s (#include \"%s\"; the arrows are in %s)\n", file, line, from, to, header, table
    bad++
  }
  END { if (bad) { printf "%d forbidden include(s)\n", bad; exit 1 } }
'
