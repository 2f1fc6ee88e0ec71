#!/usr/bin/env bash
# A player's session under Xvfb: the program copied into a writable folder of
# its own, started as a user would, played with real X events until a score is
# placed and a name typed, then quit. The ranking file must be beside the copy.
# usage: play.sh PROGRAM OUTPUT_DIR
set -euo pipefail
program=$1 out=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=drive.sh
. "$here/drive.sh"
e2e_begin
mkdir -p "$out"
rm -f "$out"/*.png

mkdir "$E2E_TMP/prog" "$E2E_TMP/home"
cp "$program" "$E2E_TMP/prog/tovak"
# A home of its own, so that a file saved in the wrong place shows up here
# instead of in the real home.
export HOME=$E2E_TMP/home XDG_DATA_HOME=$E2E_TMP/home/.local/share
export XDG_RUNTIME_DIR=$E2E_TMP/home/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS=detect_leaks=0

e2e_startx
e2e_open "$E2E_TMP/prog/tovak"
e2e_checkicon "$e2e_main"
e2e_help
e2e_playuntilstored "$E2E_TMP/prog/tovak.rnk" Taro "$out"
e2e_quit

e2e_checkfile "$E2E_TMP/prog/tovak.rnk" Taro
[ ! -e "$XDG_DATA_HOME/somiruta" ] || e2e_fail "a writable copy also wrote to the per-user data location"
for shot in main ranking screen; do
  file "$out/$shot.png" | grep -q 'PNG image data' || e2e_fail "no screenshot $out/$shot.png"
done
echo "screenshots in $out"
