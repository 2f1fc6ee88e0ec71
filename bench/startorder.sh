#!/usr/bin/env bash
# bench/startorder.sh         run the game's start under callgrind on a private
#                             Xvfb, until its start notice is up, and write
#                             ui/startorder.txt: the code sections of the game's
#                             own functions it ran, which the Release link
#                             places together; then relink and check
# bench/startorder.sh check BINARY
#                             how many of the listed functions BINARY has, and
#                             how many of those lie in its block of start code
#
# BUILD (build-bench) is the Release build it runs and relinks; JOBS (all
# cores) build jobs. Needs the game's packages (./setup.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C

list=ui/startorder.txt

# Prints one line: listed, found in the binary, placed in .text.startorder,
# and where that block ends.
check() {
  local binary=$1 range code
  range=$(readelf -SW "$binary" | sed 's/^ *\[ *[0-9]*\] *//' |
          awk '$1 == ".text.startorder" { print $3, $5 }')
  code=$(readelf -lW "$binary" | awk '$1 == "LOAD" && $7 == "R" && $8 == "E" { sub(/^0x/, "", $3); print $3; exit }')
  nm --defined-only "$binary" | awk -v range="$range" -v code="$code" -v listfile="$list" '
    function hex(s,   v, i) {
      for (i = 1; i <= length(s); ++i) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
      return v
    }
    BEGIN {
      split(range, r, " "); lo = hex(r[1]); hi = lo + hex(r[2])
      while ((getline line < listfile) > 0)
        if (line ~ /^\.text\.[A-Za-z0-9_.]+$/) { name = line; sub(/^\.text\.(startup\.)?/, "", name); listed[name] = 1; n++ }
    }
    $3 in listed && !($3 in seen) {
      seen[$3] = 1; found++
      a = hex($1); if (a >= lo && a < hi) placed++
    }
    END {
      printf "start order: %d functions listed in %s, %d of them in the program, %d placed together", n, listfile, found, placed
      if (range == "") printf " (linked without the list)"
      else printf ", ending %.1f kB into the code (one window of the kernel is 64 kB)", (hi - hex(code)) / 1024
      printf "\n"
    }'
}

if [ "${1:-}" = check ]; then
  [ $# -eq 2 ] || { echo "usage: $0 [check BINARY]" >&2; exit 2; }
  check "$2"
  exit 0
fi
[ $# -eq 0 ] || { echo "usage: $0 [check BINARY]" >&2; exit 2; }

scripts/install-missing.sh valgrind xvfb xauth xdotool dbus-daemon libxcb-damage0-dev libxcb-xtest0-dev

build=${BUILD:-build-bench}
jobs=${JOBS:-$(nproc)}
# Run in the ordinary order: valgrind finds no names in the block of start
# code, which is not .text.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOVAK_TESTS=OFF -DTOVAK_BENCH=ON -DTOVAK_STARTORDER=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target tovak launch

tmp=$(mktemp -d)
xvfb=
bus=
game=
cleanup() {
  [ -z "$game" ] || kill -9 "$game" 2>/dev/null || true
  [ -z "$bus" ] || kill "$bus" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
. bench/xsession.sh

# A copy, so that the build's own ranking file is left alone.
mkdir "$tmp/game"
cp "$build/bin/tovak" "$tmp/game/tovak"
# Mangled names, which are the code sections' names too. The launcher waits
# for the main window's paint to settle (valgrind keeps the process id).
line=$("$build/bin/launch" -k -q 5000 -t 300000 -- valgrind --tool=callgrind --dump-instr=no --demangle=no \
         --callgrind-out-file="$tmp/callgrind.out" "$tmp/game/tovak")
game=$(echo "$line" | sed -n 's/.* pid=\([0-9]*\).*/\1/p')
[ -n "$game" ] || { echo "the game did not come up under callgrind: $line" >&2; exit 1; }
# Then for the start notice: a second window of the game's on the screen.
for _ in $(seq 600); do
  [ "$(xdotool search --onlyvisible --pid "$game" 2>/dev/null | wc -l)" -ge 2 ] && break
  sleep 0.1
done
[ "$(xdotool search --onlyvisible --pid "$game" 2>/dev/null | wc -l)" -ge 2 ] ||
  { echo "the start notice did not come up under callgrind" >&2; exit 1; }
sleep 1
# Callgrind writes its profile when the process ends on a signal.
kill -TERM "$game"
for _ in $(seq 300); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
game=
[ -s "$tmp/callgrind.out" ] || { echo "callgrind wrote no profile" >&2; exit 1; }

# The functions of the program itself that ran: callgrind names each object
# once (ob=(n) path, or cob= for a callee's) and each function once (fn=(n)
# name, or cfn=), later by number alone; a recursion depth comes as a suffix
# 'n.
awk -v q="'" '
  match($0, /^c?ob=\([0-9]+\)/) {
    start = index($0, "("); id = substr($0, start, RLENGTH - start + 1); rest = substr($0, RLENGTH + 2)
    if (rest != "") obj[id] = rest
    if ($0 ~ /^ob=/) cur = obj[id]
    next
  }
  match($0, /^c?fn=\([0-9]+\)/) {
    start = index($0, "("); id = substr($0, start, RLENGTH - start + 1); rest = substr($0, RLENGTH + 2)
    if (rest != "") fn[id] = rest
    if ($0 ~ /^fn=/ && cur ~ /\/game\/tovak$/) { name = fn[id]; sub(q "[0-9]+$", "", name); print name }
  }' "$tmp/callgrind.out" | sort -u >"$tmp/ran"

# Their code sections, from the objects the program is linked from: with
# -ffunction-sections a function has its own (.text.<name>), but a complete
# constructor or destructor shares its base one's (C2/D2), and an inline one
# of a class template has one in every object that uses it.
find "$build/ui" "$build/engine" "$build/ranking" "$build/common" -name '*.o' -print0 |
  xargs -0 objdump -t 2>/dev/null |
  awk '{ for (i = 1; i < NF; ++i) if ($i ~ /^\.text\./) { print $NF, $i; break } }' |
  sort -u >"$tmp/sections"
{
  echo "# The code sections of the game's own functions that its start runs, up to the"
  echo "# start notice: the Release link places them together (ui/CMakeLists.txt)."
  echo "# Made by bench/startorder.sh; make it again after changing what the start runs."
  join "$tmp/ran" "$tmp/sections" | awk '{ print $2 }' | sort -u
} >"$list"

echo "$(wc -l <"$tmp/ran") functions of the program ran; $(grep -c '^\.text\.' "$list") sections listed in $list"
cmake -S . -B "$build" -DTOVAK_STARTORDER=ON >/dev/null
cmake --build "$build" -j "$jobs" --target tovak
check "$build/bin/tovak"
