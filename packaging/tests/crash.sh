#!/usr/bin/env bash
# A game ending under an open reset question, with real X events under Xvfb:
# during the fifth question the list is opened with "得点" and "初期化"
# clicked; the question is left open until the fifth question runs out; the
# ranking window of the game's end is left with "戻る" (a name typed when one
# is asked); then the old question is answered with OK. The program must
# live on and keep this game's name. The game's end waits for the open
# question: OK is then the player's answer, so the list is erased before the
# game's score goes in. A game of 0 points places nothing, so the steps are
# tried up to four times until a game is placed.
# usage: crash.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=drive.sh
. "$here/drive.sh"
e2e_begin
e2e_copygame "$program"
file=$E2E_TMP/prog/tovak.rnk
questiontitle='^確認$'

# A record: the name padded with spaces to 10 bytes, the score little-endian.
record() { printf '%-10s%b' "$1" "\\x$(printf %02x $(($2 % 256)))\\x$(printf %02x $(($2 / 256)))"; }
# Three earlier scores of the first range, and 72 empty records.
fixture() {
  {
    record Aki 50
    record Ben 45
    record Chi 40
    for _ in $(seq 72); do record '' 0; done
  } >"$file"
  [ "$(stat -c %s "$file")" = 900 ] || e2e_fail "the fixture is not 900 bytes"
}

rankwins() { xdotool search --all --onlyvisible --pid "$e2e_pid" --name "$ranktitle" 2>/dev/null || true; }
# A ranking window other than the viewed one $view: the game's own.
gameranking() {
  local w
  for w in $(rankwins); do
    [ "$w" != "$view" ] && { echo "$w"; return 0; }
  done
  return 1
}
hasgameranking() { e2e_alive; gameranking >/dev/null; }

# Leaves the game's ranking window $1 with "戻る", typing the name first when
# one is asked for; sets asked.
leaveranking() {
  local rank=$1
  e2e_until 10 e2e_painted "$rank" "${rankground[@]}" 80FF80 || e2e_fail "the game's ranking window was not drawn"
  if e2e_painted "$rank" "${namebox[@]}" 8080FF; then
    asked=1
    e2e_keys "$rank" type --delay 30 Crash
  fi
  e2e_click "$rank" "${backbtn[@]}"
  e2e_until 10 bash -c "! xdotool search --all --onlyvisible --name '$ranktitle' 2>/dev/null | grep -qx '$rank'" ||
    e2e_fail "the game's ranking window did not close on 戻る"
}

e2e_startx
# Answers each start notice that comes up: one each time the main window
# becomes active again.
dismissstarts() {
  local id
  while id=$(e2e_waitwin "$startnotice" 3); do
    e2e_keys "$id" key Return
    e2e_until 5 bash -c "! xdotool search --all --onlyvisible --name '$startnotice' 2>/dev/null | grep -qx '$id'" ||
      e2e_fail "a start notice did not close on Enter"
  done
}

placed=0
for attempt in 1 2 3 4; do
  fixture
  e2e_open "$E2E_TMP/prog/tovak"
  e2e_clickmain "$e2e_main" "${startbtn[@]}"
  for _ in 1 2 3 4; do
    sleep 0.2
    # shellcheck disable=SC2086
    e2e_clickmain "$e2e_main" ${answers[RANDOM % 3]}
  done
  sleep 0.3
  e2e_clickmain "$e2e_main" "${scorebtn[@]}"
  view=$(e2e_waitwin "$ranktitle" 10) || e2e_fail "the score button did not open the list"
  e2e_until 10 e2e_painted "$view" "${rankground[@]}" 80FF80 || e2e_fail "the list was not drawn"
  e2e_click "$view" "${resetbtn[@]}"
  question=$(e2e_waitwin "$questiontitle" 10) || e2e_fail "初期化 asked nothing"
  echo "attempt $attempt: the reset question is open during the fifth question"

  asked=0
  # The fifth question runs out 22 s after it opened; the game's end must
  # wait for the open question rather than take its list away.
  sleep 26
  e2e_alive
  hasgameranking && e2e_fail "the game's end brought its ranking window over the open question"
  e2e_haswin "$questiontitle" || e2e_fail "the reset question went away on its own"
  echo "the game's end waits for the open question"
  # Cancel is the default; OK is the other button.
  e2e_keys "$question" key shift+Tab space
  e2e_until 5 e2e_nowin "$questiontitle" || e2e_fail "the old question did not close on OK"
  echo "the old question answered with OK"
  sleep 1
  e2e_alive
  e2e_until 10 hasgameranking || e2e_fail "the game did not end once the question had closed"
  leaveranking "$(gameranking)"
  e2e_alive
  dismissstarts
  e2e_alive
  e2e_quit
  # OK was the player's answer: the earlier names go, then the game's own.
  for name in Aki Ben Chi; do
    [ -z "$(e2e_nameat "$file" "$name")" ] || e2e_fail "$name was kept though the player answered OK"
  done
  echo "the earlier names are erased, as confirmed"
  if [ "$asked" = 1 ]; then
    [ -n "$(e2e_nameat "$file" Crash)" ] || e2e_fail "the game's name was asked for but not kept"
    placed=1
    echo "the game's score is placed with its name"
    break
  fi
  echo "the game scored nothing to place"
done
[ "$placed" = 1 ] || e2e_fail "no game of four placed a score"
