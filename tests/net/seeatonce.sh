#!/bin/bash
# Every computer sees the others' saves at once, through KIND's mounts with
# the README's options (smbnetfs, sshfs, rclone):
#
#   seeatonce.sh KIND WRITER [ROUNDS]
#
# Each round (ROUNDS, 5 by default) both computers first read a list of its
# own, so that each client has the folder in whatever cache it keeps; then
# five games, one after the other and each started the moment the one before
# ended, alternate between computer 1 and computer 2 in one range:
#
#   game   computer  score  the place it must be told  (the list after it)
#   a      1         30     1st                        a
#   b      2         30     1st: above a, saved later  b a
#   c      1         29     3rd                        b a c
#   d      2         29     3rd: above c               b a d c
#   e      1         28     5th                        b a d c e
#
# A client that still shows a folder as it was before the other computer's
# save places the game too high (c told 2nd, say), or writes a later equal
# score below the earlier one (a above b). Afterwards the list is read on
# the server. With LAB_CACHE=default the clients' own caching is measured
# instead of the README's options. Prints one line:
#   KIND: P of G places told wrong, O of R rounds out of order
# and exits 1 when any was; 77 when the lab cannot be made here.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lab.sh"
. "$here/games.sh"
[ $# -ge 2 ] || { echo "usage: $0 KIND WRITER [ROUNDS]" >&2; exit 2; }
kind=$1 WRITER=$(realpath "$2") rounds=${3:-5}

lab_up "$kind" 2
wrong=0 told=0 disorder=0
for r in $(seq 1 "$rounds"); do
    mkdir "$lab/srv/share/r$r"
    f=$lab/class/r$r/tovak.rnk
    "$WRITER" prepare "$lab/srv/share/r$r/tovak.rnk" >/dev/null || { echo "cannot prepare round $r" >&2; exit 1; }
    on 1 "$WRITER" read "$f" >/dev/null
    on 2 "$WRITER" read "$f" >/dev/null
    for game in "a 1 30 0" "b 2 30 0" "c 1 29 2" "d 2 29 2" "e 1 28 4"; do
        set -- $game
        tag=r$r$1
        game_commit "$tag" "$2" "$f" 0 "$3" "$1r$r"
        slot=$(sed -n 's/^loaded //p' "$lab/games/$tag.out")
        told=$((told + 1))
        if [ "$slot" != "$4" ] || ! game_done "$tag" || game_notices "$tag" | grep -q .; then
            wrong=$((wrong + 1))
            echo "round $r, game $1 on computer $2 (score $3): told place $((slot + 1)), not $(($4 + 1))$(game_notices "$tag" | tr '\n' ' ')" >&2
        fi
    done
    got=$(list_names "$lab/srv/share/r$r/tovak.rnk" | head -5 | paste -sd' ')
    if [ "$got" != "br$r ar$r dr$r cr$r er$r" ]; then
        disorder=$((disorder + 1))
        echo "round $r: the list holds $got" >&2
    fi
done
echo "$kind${LAB_CACHE:+ ($LAB_CACHE caching)}: $wrong of $told places told wrong, $disorder of $rounds rounds out of order"
[ $wrong -eq 0 ] && [ $disorder -eq 0 ]
