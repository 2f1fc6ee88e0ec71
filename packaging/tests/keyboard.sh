#!/usr/bin/env bash
# Enter presses the focused button, as on the desktop the game was made for:
# "スタート" when the main window opens, the help window's "戻る", the
# ranking window's "戻る" when the list is viewed, and the same button in the
# modal ranking window after a game that scored nothing (all five questions
# run out, about 110 s). Real key events under Xvfb.
# usage: keyboard.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=drive.sh
. "$here/drive.sh"
e2e_begin
e2e_copygame "$program"

e2e_startx
e2e_open "$E2E_TMP/prog/tovak"
! e2e_xshown || e2e_fail "the table shows numbers before a game"
e2e_keys "$e2e_main" key Return
e2e_until 5 e2e_xshown || e2e_fail "Return on スタート, focused at the window's opening, started no game"
echo "Return on スタート started a game"
started=$SECONDS

e2e_clickmain "$e2e_main" "${helpbtn[@]}"
help=$(e2e_waitwin "$helptitle" 10) || e2e_fail "the help window did not open"
e2e_keys "$help" key KP_Enter
e2e_until 5 e2e_nowin "$helptitle" || e2e_fail "keypad Enter on the help window's 戻る did not close it"
e2e_dismiss "$startnotice"
echo "keypad Enter on the help window's 戻る went back with the start notice"

e2e_clickmain "$e2e_main" "${scorebtn[@]}"
rank=$(e2e_waitwin "$ranktitle" 10) || e2e_fail "the score button did not open the list"
e2e_until 10 e2e_painted "$rank" "${rankground[@]}" 80FF80 || e2e_fail "the ranking window was not drawn"
e2e_keys "$rank" key Return
e2e_until 5 e2e_nowin "$ranktitle" || e2e_fail "Return on the viewed list's 戻る did not close it"
e2e_dismiss "$startnotice"
echo "Return on the viewed list's 戻る closed it"

# No answer: each question runs out after 22 s, and the game scores 0.
rank=$(e2e_waitwin "$ranktitle" 130) || e2e_fail "no ranking window at the end of the game"
echo "the game ran out after $((SECONDS - started)) s"
e2e_until 10 e2e_painted "$rank" "${rankground[@]}" 80FF80 || e2e_fail "the ranking window was not drawn"
! e2e_painted "$rank" "${namebox[@]}" 8080FF || e2e_fail "a game of 0 points asked for a name"
e2e_keys "$rank" key Return
e2e_until 5 e2e_nowin "$ranktitle" || e2e_fail "Return on the modal ranking window's 戻る did not close it"
e2e_dismiss "$startnotice"
sleep 1
e2e_nowin "$restartnotice" || e2e_fail "a game ended by time-out was followed by the restart notice"
echo "Return on the modal ranking window's 戻る closed it"
e2e_quit
