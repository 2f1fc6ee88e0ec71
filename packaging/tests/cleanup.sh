#!/usr/bin/env bash
# An end-to-end run that fails must leave nothing behind: no game, no Xvfb,
# no display socket, no scratch directory. Each case starts the game under
# Xvfb as the end-to-end tests do, makes the run fail in one way, and then
# looks for what the run had started: the processes by their ids, the
# display's socket by the identity (device, inode, change and birth times)
# of the file its Xvfb made. Nothing is judged by lock files: an X server of another
# root (a container, a chroot with its own /tmp) that shares /tmp/.X11-unix
# keeps its lock where this run cannot see it, and may start on the display
# number the run has just freed. As root, each case starts such a server on
# that number before it looks.
# usage: cleanup.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)

# The failing run: the game opened, what it started written to $report, then
# the failure named by $how.
cat >"$work/run.sh" <<'EOF'
set -euo pipefail
here=$1 program=$2 report=$3 how=$4
. "$here/drive.sh"
e2e_begin
e2e_copygame "$program"
e2e_startx
e2e_open "$E2E_TMP/prog/tovak"
display=${DISPLAY#:}
socket=$(stat -c '%d:%i:%.9Z:%.9W' "/tmp/.X11-unix/X$display")  # as identity() below
echo "$E2E_TMP $e2e_xvfb $e2e_pid $display $socket" >"$report"
case $how in
  check) e2e_fail "on purpose, while the game runs" ;;
  command) false ;;
  abort)
    kill -ABRT "$e2e_pid"
    e2e_until 10 e2e_ended
    e2e_alive ;;
  signal) while :; do sleep 0.1; done ;;
esac
echo "the run went on after its failure"
EOF

# The X server of another root: a mount namespace whose /tmp is its own but
# whose /tmp/.X11-unix is this one's, and a network of its own, as a
# container has (there, the abstract socket of a display does not collide
# with one here).
neighbour=
if [ "$(id -u)" = 0 ] && unshare -m -n true 2>/dev/null; then
  neighbour=yes
else
  echo "SKIP: the X server of another root on the freed display number needs root, for unshare -m -n"
fi
other=
otherlock=
stopother() {
  [ -n "$otherlock" ] && rm -f "$otherlock"
  otherlock=
  [ -n "$other" ] || return 0
  kill "$other" 2>/dev/null || true
  wait "$other" 2>/dev/null || true
  other=
}
trap 'stopother; rm -rf "$work"' EXIT
# Another test of the suite may take the freed number meanwhile; the other
# root's server would then take its socket away. The number is held here by
# a lock file of this root's (an X server leaves a number whose lock names a
# live process), made only where none stands and no socket is there: where
# either is, the number is in use again and this round has no neighbour.
startother() {
  local d=$1
  [ ! -e "/tmp/.X11-unix/X$d" ] && ( set -C; printf '%10d\n' $$ >"/tmp/.X$d-lock" ) 2>/dev/null || return 1
  otherlock=/tmp/.X$d-lock
  mkdir -p "$work/othertmp"
  unshare -m -n sh -c '
    mount --make-rprivate / &&
    mount -t tmpfs tmpfs "$1" && mkdir -m 1777 "$1/.X11-unix" &&
    mount --bind /tmp/.X11-unix "$1/.X11-unix" && mount --rbind "$1" /tmp && exec Xvfb ":$2" -nolisten tcp' \
    sh "$work/othertmp" "$d" >"$work/other.log" 2>&1 &
  other=$!
  for _ in $(seq 100); do [ -S "/tmp/.X11-unix/X$d" ] && return 0; sleep 0.05; done
  cat "$work/other.log"
  fail "the X server of another root did not start on :$d"
}

# What tells one socket file from another at the same path: a new file may
# get the inode number of a removed one, but not its times to the nanosecond.
identity() { stat -c '%d:%i:%.9Z:%.9W' "/tmp/.X11-unix/X$1" 2>/dev/null || true; }

for how in check command abort signal; do
  report=$work/$how
  rc=0
  if [ "$how" = signal ]; then
    # Stopped from outside, as by an interrupt or a supervisor's TERM.
    bash "$work/run.sh" "$here" "$program" "$report" "$how" >"$work/log" 2>&1 &
    run=$!
    for _ in $(seq 300); do [ -s "$report" ] && break; sleep 0.1; done
    sleep 0.5
    kill -TERM "$run"
    wait "$run" || rc=$?
  else
    bash "$work/run.sh" "$here" "$program" "$report" "$how" >"$work/log" 2>&1 || rc=$?
  fi
  [ -s "$report" ] || { cat "$work/log"; fail "$how: the run did not get as far as the open game"; }
  read -r tmp xvfb game display socket <"$report"
  [ "$rc" != 0 ] || { cat "$work/log"; fail "$how: the run passed"; }
  ! grep -q 'went on after' "$work/log" || fail "$how: the run went on after its failure"
  for pid in "$xvfb" "$game"; do
    if kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid" 2>/dev/null || true
      fail "$how: process $pid ($(ps -o comm= -p "$pid")) was left running"
    fi
  done
  # Another server may have started on the freed number since: only the
  # socket file this run's Xvfb made counts, and once it is gone, another
  # root's server on the same number is not taken for it.
  [ "$(identity "$display")" != "$socket" ] || fail "$how: the display :$display is still there"
  also=
  if [ -n "$neighbour" ]; then
    if startother "$display"; then
      [ "$(identity "$display")" != "$socket" ] || fail "$how: another root's server on :$display was taken for this run's"
      stopother
      also=" (another root's server on :$display meanwhile)"
    else
      also=" (:$display in use again by another test: no other root's server this round)"
    fi
  fi
  [ ! -e "$tmp" ] || fail "$how: the scratch directory $tmp was left behind"
  echo "$how: status $rc; Xvfb $xvfb, game $game, :$display and $tmp all gone$also"
done
