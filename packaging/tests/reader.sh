#!/usr/bin/env bash
# A whole game played through a screen reader's interface: AT-SPI on a D-Bus
# session of its own, under Xvfb, read and driven by reader.py (pyatspi). The
# list beside the program holds たろう with 45 points, so the game's score
# comes second and a name is asked for.
# usage: reader.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The session bus, the accessibility bus that its launcher starts and the
# registry all belong to this run: they get a home and a runtime folder of
# its own, where the accessibility bus keeps its socket, so that another run
# of the suite beside this one, under the same account, never meets them.
if [ -z "${READER_SESSION:-}" ]; then
  session=$(mktemp -d)
  mkdir -m 700 "$session/run"
  rc=0
  env -u AT_SPI_BUS_ADDRESS -u DBUS_SESSION_BUS_ADDRESS -u XDG_CACHE_HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME \
    READER_SESSION=1 HOME="$session" XDG_RUNTIME_DIR="$session/run" \
    dbus-run-session -- bash "$0" "$@" || rc=$?
  rm -rf "$session"
  exit $rc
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
