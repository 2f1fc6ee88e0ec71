#!/usr/bin/env bash
# A whole game played through a screen reader's interface: AT-SPI on a D-Bus
# session of its own, under Xvfb, read and driven by reader.py (pyatspi). The
# list beside the program holds たろう with 45 points, so the game's score
# comes second and a name is asked for.
# usage: reader.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ -z "${READER_SESSION:-}" ]; then
  READER_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi
# shellcheck source=drive.sh
. "$here/drive.sh"
e2e_begin
e2e_copygame "$program"
# Qt offers its tree only when a screen reader says it runs, unless told.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
/usr/bin/python3 - "$E2E_TMP/prog/tovak.rnk" <<'EOF'
import struct, sys
name = "たろう".encode("cp932").ljust(10, b" ")
open(sys.argv[1], "wb").write(name + struct.pack("<h", 45))
EOF

e2e_startx
e2e_open "$E2E_TMP/prog/tovak"
xdotool windowfocus --sync "$e2e_main"
/usr/bin/python3 "$here/reader.py" "$e2e_pid" Jiro || { cat "$E2E_TMP/game.log"; e2e_fail "the screen reader could not play"; }
e2e_dismiss "$startnotice"
e2e_dismiss "$restartnotice"
e2e_quit
off=$(e2e_nameat "$E2E_TMP/prog/tovak.rnk" Jiro)
[ "$off" = 12 ] || e2e_fail "Jiro is not stored second in the list (byte ${off:-none})"
echo "Jiro stored second"
