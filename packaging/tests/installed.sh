#!/usr/bin/env bash
# The installed program run by an ordinary user, under Xvfb: installed into a
# prefix the user cannot write, it must keep the ranking in the user's data
# location, and a second start must read back what the first one saved.
# usage: installed.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1 build=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
user=nobody
# shellcheck source=drive.sh
. "$here/drive.sh"
e2e_begin

# Switching to another user takes root; elsewhere the test is skipped (77).
if [ "$(id -u)" != 0 ]; then
  echo "SKIP: needs root to run the game as $user"
  exit 77
fi
group=$(id -gn "$user")
chmod 755 "$E2E_TMP"
prefix=$E2E_TMP/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
home=$E2E_TMP/home
mkdir -p "$home/run"
chown -R "$user:$group" "$home"
chmod 700 "$home/run"

e2e_startx
# setpriv and env exec the program, so the started pid is the game's own.
asuser=(setpriv --reuid="$user" --regid="$group" --clear-groups
  env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$home" DISPLAY="$DISPLAY"
  XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
  XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
  LANG=C.UTF-8 ASAN_OPTIONS=detect_leaks=0)
! "${asuser[@]}" test -w "$prefix/bin" || e2e_fail "$user can write $prefix/bin; the test needs a program folder it cannot write"

data=$home/.local/share/somiruta/tovak.rnk
e2e_open "${asuser[@]}" tovak
e2e_playuntilstored "$data" Hanako
e2e_quit
e2e_checkfile "$data" Hanako

# A second start: its save writes every record from what it read at load, so
# the first name survives only if the second start found the first file.
e2e_open "${asuser[@]}" tovak
e2e_playuntilstored "$data" Jiro
e2e_quit
e2e_checkfile "$data" Jiro
e2e_checkfile "$data" Hanako

[ ! -e "$prefix/bin/tovak.rnk" ] || e2e_fail "a ranking file appeared beside the installed program"
[ "$(stat -c %U "$data")" = "$user" ] || e2e_fail "$data is not owned by $user"
echo "the installed copy keeps its ranking in $data"
