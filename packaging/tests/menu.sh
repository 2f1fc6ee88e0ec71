#!/usr/bin/env bash
# The x-values menu under Xvfb, driven by real mouse and key events: a check
# mark on the current range only (nothing drawn beside the others), an item
# chosen with the mouse and one with the keyboard, each announced by the
# change notice and moving the mark; the checked range chosen again is silent.
# usage: menu.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=drive.sh
. "$here/drive.sh"
e2e_begin
e2e_copygame "$program"
changenotice='^ｘの値の変更$'

e2e_startx
e2e_open "$E2E_TMP/prog/tovak"

# The open popup menu: a window of the game other than the main window that
# bears the application's name (in _NET_WM_NAME only, which xdotool's name
# search does not combine with its other conditions).
findpopup() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$e2e_pid" 2>/dev/null); do
    [ "$w" != "$e2e_main" ] && [ "$(xdotool getwindowname "$w")" = somiruta ] && { echo "$w"; return 0; }
  done
  return 1
}
haspopup() { findpopup >/dev/null; }
nopopup() { ! findpopup >/dev/null; }

# Opens the x-values menu, the second title of the menu bar, with a click.
# Sets popup (its window) and rows (the centre of each item, from its top).
openmenu() {
  local shot=$E2E_TMP/main.png bar x
  eval "$(xdotool getwindowgeometry --shell "$e2e_main" | grep -E '^(WIDTH|HEIGHT)=')"
  bar=$((HEIGHT - mainclient[1]))
  import -window "$e2e_main" "$shot"
  x=$(e2e_inkruns "$shot" "${WIDTH}x$bar+0+0" | sed -n 2p)
  [ -n "$x" ] || e2e_fail "no second title in the menu bar"
  xdotool mousemove --window "$e2e_main" "$x" $((bar / 2)) click 1
  e2e_until 5 haspopup || e2e_fail "the menu ｘの値 did not open"
  popup=$(findpopup)
  sleep 0.3
  import -window "$popup" "$E2E_TMP/popup.png"
  eval "$(xdotool getwindowgeometry --shell "$popup" | grep -E '^(WIDTH|HEIGHT)=')"
  # The items' texts, right of the column of check marks and inside the
  # menu's border.
  mapfile -t rows < <(e2e_inkruns "$E2E_TMP/popup.png" "$((WIDTH - 34))x$((HEIGHT - 6))+28+3" rows 4 |
    while read -r y; do echo $((y + 3)); done)
  [ "${#rows[@]}" = 4 ] || e2e_fail "the menu shows ${#rows[@]} items (rows ${rows[*]}), not 4"
}

# Checks that item $1 alone has a mark beside it.
checkmark() {
  local want=$1 i ink ground
  ground="#$(convert "$E2E_TMP/popup.png" -crop "1x1+$((WIDTH - 4))+${rows[0]}" -depth 8 -format '%[hex:p{0,0}]' info:-)"
  for i in 0 1 2 3; do
    ink=$(e2e_inked "$E2E_TMP/popup.png" "24x16+2+$((rows[i] - 8))" "$ground")
    if [ "$i" = "$want" ]; then
      [ "$ink" -ge 10 ] || e2e_fail "no check mark beside item $i ($ink pixels)"
    else
      [ "$ink" = 0 ] || e2e_fail "item $i, not the current range, has $ink pixels drawn beside it"
    fi
  done
  echo "a mark beside item $want only"
}

closemenu() {
  xdotool key Escape
  e2e_until 5 nopopup || e2e_fail "the menu did not close"
}

openmenu
checkmark 0
closemenu

# With the mouse: １～５.
openmenu
xdotool mousemove --window "$popup" 60 "${rows[1]}" click 1
e2e_dismiss "$changenotice"
openmenu
checkmark 1
closemenu
echo "the mouse chose １～５"

# With the keyboard: the fourth item, ランダム.
openmenu
xdotool key Down Down Down Down Return
e2e_dismiss "$changenotice"
openmenu
checkmark 3
echo "the keyboard chose ランダム"

# The checked range again: no notice.
xdotool mousemove --window "$popup" 60 "${rows[3]}" click 1
sleep 1
e2e_nowin "$changenotice" || e2e_fail "choosing the checked range again gave a notice"
openmenu
checkmark 3
closemenu
e2e_alive
e2e_quit
