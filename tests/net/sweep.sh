#!/bin/bash
# A lab killed outright (a test's time-out, kill -9) cannot run its own
# clean-up: its network namespaces, their processes and its folder stay. The
# next lab made removes them, and leaves alone a lab whose test still runs.
#
#   sweep.sh
#
# Exits 0 when the killed lab was swept and the live one kept; 1 otherwise;
# 77 when the lab cannot be made here.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lab.sh"
lab_need ip
scratch=$(mktemp -d)
trap 'kill -TERM $(jobs -p) 2>/dev/null; wait; rm -rf "$scratch"' EXIT

# A lab that starts and then waits (its pid in $heldpid), its folder told
# through FILE.
held() {
    bash -c ". '$here/lab.sh'; lab_up local 2; sleep 600 >/dev/null 2>&1 & s=\$!; echo \$s >'$1.sleep'; trap \"kill \$s; exit 130\" TERM; echo \"\$lab\" >'$1.tmp'; mv '$1.tmp' '$1'; wait \$s" &
    heldpid=$!
    local w=0
    until [ -s "$1" ]; do
        sleep 0.05
        w=$((w + 1))
        [ $w -lt 600 ] || { echo "FAIL: the lab did not start" >&2; exit 1; }
    done
}

# A process that still runs: a killed one may stay a zombie until reaped.
running() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
    [ -n "$state" ] && [ "$state" != Z ]
}

namespaces() {
    local id
    id=$(basename "$1" | tr -dc 'a-zA-Z0-9' | tail -c 7)
    ip netns list | awk '{print $1}' | grep -c -- "^tl$id-"
}

held "$scratch/killed"
killed=$(cat "$scratch/killed")
kill -KILL "$heldpid"
wait "$heldpid" 2>/dev/null
# Its own wait is no part of the lab, and would outlive it.
kill -KILL "$(cat "$scratch/killed.sleep")"
[ "$(namespaces "$killed")" -eq 3 ] || { echo "FAIL: the killed lab did not leave its 3 namespaces, so nothing is shown" >&2; exit 1; }
holders=$(cat "$killed"/holder*)

held "$scratch/live"
live=$(cat "$scratch/live")
livepid=$heldpid

# The next lab, made and ended as every test does.
( lab_up local 1; lab_down )

fail=0
[ "$(namespaces "$killed")" -eq 0 ] || { echo "FAIL: the killed lab's namespaces are still there" >&2; fail=1; }
[ ! -e "$killed" ] || { echo "FAIL: the killed lab's folder $killed is still there" >&2; fail=1; }
for p in $holders; do
    ! running "$p" || { echo "FAIL: the killed lab's computer (pid $p) still runs" >&2; fail=1; }
done
[ "$(namespaces "$live")" -eq 3 ] && [ -d "$live" ] || { echo "FAIL: the lab whose test still runs was swept" >&2; fail=1; }

kill -TERM "$livepid"
wait "$livepid" 2>/dev/null
[ "$(namespaces "$live")" -eq 0 ] || { echo "FAIL: the live lab did not end its own" >&2; fail=1; }
[ $fail -eq 0 ] && echo "a killed lab swept by the next; a live one kept"
exit $fail
