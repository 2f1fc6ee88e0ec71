#!/usr/bin/env bash
# An end-to-end run that fails must leave nothing behind: no game, no Xvfb,
# no display socket, no scratch directory. Each case starts the game under
# Xvfb as the end-to-end tests do, makes the run fail in one way, and then
# looks for what the run had started.
# usage: cleanup.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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
echo "$E2E_TMP $e2e_xvfb $e2e_pid ${DISPLAY#:}" >"$report"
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
  read -r tmp xvfb game display <"$report"
  [ "$rc" != 0 ] || { cat "$work/log"; fail "$how: the run passed"; }
  ! grep -q 'went on after' "$work/log" || fail "$how: the run went on after its failure"
  for pid in "$xvfb" "$game"; do
    if kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid" 2>/dev/null || true
      fail "$how: process $pid ($(ps -o comm= -p "$pid")) was left running"
    fi
  done
  # Other tests running at the same time may have started their own server on
  # the freed number since: only a socket still claimed by our server counts.
  if [ -e "/tmp/.X11-unix/X$display" ]; then
    owner=$(tr -d ' \n' <"/tmp/.X$display-lock" 2>/dev/null || true)
    [ -n "$owner" ] && [ "$owner" != "$xvfb" ] || fail "$how: the display :$display is still there"
  fi
  [ ! -e "$tmp" ] || fail "$how: the scratch directory $tmp was left behind"
  echo "$how: status $rc; Xvfb $xvfb, game $game, :$display and $tmp all gone"
done
