# The screenshot check of the window scripts. A script sets `probe` (the png_probe
# binary) and defines `fail` before sourcing this file.
# FILE WIDTH HEIGHT: the screenshot is WIDTH x HEIGHT and shows more than a few colours.
expect_png() {
  local file=$1 w=$2 h=$3
  if [[ ! -s $file ]]; then
    fail "no screenshot $file"
    return
  fi
  local got
  got=$("$probe" "$file") || { fail "$file is not a PNG"; return; }
  read -r gw gh colours <<<"$got"
  [[ $gw == "$w" && $gh == "$h" ]] || fail "$file is ${gw}x${gh}, not ${w}x${h}"
  ((colours > 8)) || fail "$file has $colours colours: a blank screen"
}
