#!/usr/bin/env bash
# The main window opens with its frame in the middle of the screen, within
# 1 px: under a window manager (openbox, which frames it with a title bar)
# and with none (no frame: the window itself is centred).
# usage: centre.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=drive.sh
. "$here/drive.sh"
e2e_begin
e2e_copygame "$program"
screen=(1024 768) # e2e_startx's screen

# The outermost window of $1 below the root: the frame a window manager put
# it in, or the window itself. Prints x y width height, border included.
outer() {
  local w=$1 root parent
  root=$(xwininfo -root | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
  while parent=$(xwininfo -tree -id "$w" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p') &&
    [ -n "$parent" ] && [ $((parent)) != $((root)) ]; do
    w=$parent
  done
  xwininfo -id "$w" | awk -F: '/Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
    /^ *Width/ { w = $2 } /^ *Height/ { h = $2 } /Border width/ { b = $2 }
    END { print x - b, y - b, w + 2 * b, h + 2 * b }'
}

# Starts the game, waits for its main window to settle and checks where its
# frame stands; $1 names the case.
check() {
  local x y w h dx dy
  e2e_open "$E2E_TMP/prog/tovak"
  sleep 0.5
  read -r x y w h < <(outer "$e2e_main")
  dx=$((2 * x + w - screen[0]))
  dy=$((2 * y + h - screen[1]))
  echo "$1: frame ${w}x$h at ($x, $y); its centre is ($dx / 2, $dy / 2) px off the screen's"
  [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] || e2e_fail "$1: the main window's frame is not centred on the screen"
  e2e_quit
}

e2e_startx
check "no window manager"

openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
wm=$!
managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
e2e_until 10 managed ||
  { cat "$E2E_TMP/openbox.log"; e2e_fail "openbox did not start"; }
check "openbox"
e2e_stop "$wm"
