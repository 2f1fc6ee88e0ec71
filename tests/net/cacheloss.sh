#!/bin/bash
# A client that caches writes (rclone mount over sftp, --vfs-cache-mode
# writes) loses its cache after its games said they stored their entries:
#
#   cacheloss.sh WRITER [ROUNDS]
#
# Each round (ROUNDS, 3 by default) has a folder of its own, set up on the
# server as a teacher's set-up leaves it. Computer 2 saves five games (scores
# 10 to 14), and the test waits until all five stand on the server: the older
# entries of others. Then computer 1 saves five better games (40 to 44), each
# told it was stored, and at once loses its cache (rclone killed, its cache
# folder gone, mounted again), as a computer switched off would. Then the
# list is read on the server: computer 1 may lose only its own entries, those
# it had not sent yet (here all: its client sends nothing for ten minutes);
# every place they leave must hold computer 2's, the next best. Prints one
# line:
#   rclone: O of E older entries of others lost, U of C of the lost cache's own
# and exits 1 when an entry of others was lost or a game showed a notice;
# 77 when the lab cannot be made here.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lab.sh"
. "$here/games.sh"
[ $# -ge 1 ] || { echo "usage: $0 WRITER [ROUNDS]" >&2; exit 2; }
WRITER=$(realpath "$1") rounds=${2:-3}

lab_up rclone 2
# The worst case: nothing of computer 1's is sent before its cache is lost.
LAB_RCLONEOPTS+=(--vfs-write-back 10m)
cache_lost 1
others=0 otherslost=0 own=0 ownlost=0 notices=0
for r in $(seq 1 "$rounds"); do
    mkdir "$lab/srv/share/r$r"
    "$WRITER" prepare "$lab/srv/share/r$r/tovak.rnk" >/dev/null || { echo "cannot prepare round $r" >&2; exit 1; }
    f=$lab/class/r$r/tovak.rnk
    stored=0
    for k in 0 1 2 3 4; do
        game_commit "o$k" 2 "$f" 0 $((10 + k)) "o${k}r$r"
        if game_done "o$k" && ! game_notices "o$k" | grep -q .; then
            stored=$((stored + 1))
        else
            notices=$((notices + 1))
            echo "round $r, computer 2's game $k: $(game_notices "o$k" | tr '\n' ' ')$(grep '^tovak' "$lab/games/o$k.err" | head -1)" >&2
        fi
    done
    # A client that refuses every save loses nothing it said it stored.
    [ $stored -gt 0 ] || lab_skip "rclone here refuses every save (told to the pupil), so there is no stored entry to lose"
    w=0
    until [ "$(find "$lab/srv/share/r$r/tovak.rnk.d" -name '*.e' | wc -l)" -ge $stored ]; do
        sleep 0.2
        w=$((w + 1))
        [ $w -lt 300 ] || { echo "round $r: computer 2's entries had not reached the server after 60 s" >&2; exit 1; }
    done
    for k in 0 1 2 3 4; do
        game_commit "m$k" 1 "$f" 0 $((40 + k)) "m${k}r$r"
        game_done "m$k" && ! game_notices "m$k" | grep -q . ||
            { notices=$((notices + 1)); echo "round $r, computer 1's game $k: $(game_notices "m$k" | tr '\n' ' ')" >&2; }
    done
    cache_lost 1
    names=$(list_names "$lab/srv/share/r$r/tovak.rnk")
    # The range has five places: computer 1's entries that reached the
    # server stand above all of computer 2's, which fill the places left.
    held=0
    for k in 0 1 2 3 4; do
        own=$((own + 1))
        if printf '%s\n' "$names" | grep -qx "m${k}r$r"; then held=$((held + 1)); else ownlost=$((ownlost + 1)); fi
    done
    for k in $(seq 4 -1 "$held"); do
        others=$((others + 1))
        printf '%s\n' "$names" | grep -qx "o${k}r$r" || otherslost=$((otherslost + 1))
    done
    echo "round $r: the list on the server holds $(printf '%s ' $names)"
done
echo "rclone: $otherslost of $others older entries of others lost, $ownlost of $own of the lost cache's own, $notices notices"
[ $otherslost -eq 0 ] && [ $notices -eq 0 ]
