#!/bin/bash
# Games on every computer of the room committing to one list at the same
# moment, round after round, through KIND's mounts (smbnetfs, sshfs, or local:
# this machine's disk, the control):
#
#   commitsatonce.sh KIND WRITER ROUNDS COMPUTERS GAMES [LABEL]
#
# Each round has a list of its own in a fresh folder of the share (with
# SETUP=yes, one prepared as a teacher's set-up leaves it); every
# game loads it (all windows open together), then all commit at once, game
# g in range g mod 4 with score 10 + g, so that every entry belongs in the
# list (at most five a range). Afterwards the list is read on the server.
# Prints one line:
#   LABEL KIND COMPUTERS x GAMES, ROUNDS rounds: L of E entries lost in K rounds,
#   N notices, D doubled; commit ms p50 P p99 Q max X; R did not run, U reads failed
# and exits 1 when an entry was lost, a game showed a notice or hung, or an
# entry was stored twice; 77 when the lab cannot be made here. A game that
# ended without a notice and without ever loading (its program could not be
# started, or it died) and a read of the list on the server that failed are
# told as what they are, each round with its reason: neither is a lost entry,
# and both fail the test.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lab.sh"
. "$here/games.sh"
[ $# -ge 5 ] || { echo "usage: $0 KIND WRITER ROUNDS COMPUTERS GAMES [LABEL]" >&2; exit 2; }
kind=$1 WRITER=$(realpath "$2") rounds=$3 computers=$4 games=$5 label=${6:-}
[ $((computers * games)) -le 20 ] || { echo "at most 20 games a round: five a range" >&2; exit 2; }

lab_up "$kind" "$computers"
for r in $(seq 1 "$rounds"); do
    mkdir "$lab/srv/share/r$r"
    # SETUP=yes: each folder as a teacher's set-up leaves it, made on the
    # server before any computer looks.
    if [ "${SETUP:-}" = yes ]; then
        "$WRITER" prepare "$lab/srv/share/r$r/tovak.rnk" >"$lab/prepare.out" 2>&1 ||
            { echo "cannot prepare the folders: $(cat "$lab/prepare.out")" >&2; exit 1; }
    fi
done

notinfile=0 lost=0 entries=0 lostrounds=0 notices=0 doubled=0 hung=0 norun=0 unread=0
: >"$lab/ms"
for r in $(seq 1 "$rounds"); do
    tags=()
    g=0
    for c in $(seq 1 "$computers"); do
        for k in $(seq 1 "$games"); do
            game_start "r${r}g$g" "$c" "$lab/class/r$r/tovak.rnk" $((g % 4)) $((10 + g)) "c${c}g${k}r$r"
            tags+=("r${r}g$g")
            g=$((g + 1))
        done
    done
    game_loaded "${tags[@]}" || exit 1
    game_release "${tags[@]}"
    game_wait "${tags[@]}"
    names=$(list_names "$lab/srv/share/r$r/tovak.rnk" 2>"$lab/read.err")
    if [ -s "$lab/read.err" ]; then
        unread=$((unread + 1))
        echo "round $r: the list could not be read on the server: $(head -c 300 "$lab/read.err")" >&2
    fi
    notrun=0
    bytes=$(list_bytes "$lab/srv/share/r$r/tovak.rnk")
    missing=0
    g=0
    for c in $(seq 1 "$computers"); do
        for k in $(seq 1 "$games"); do
            tag=r${r}g$g
            n=$(printf '%s\n' "$names" | grep -cx "c${c}g${k}r$r")
            ran=yes
            grep -q '^loaded' "$lab/games/$tag.out" || game_notices "$tag" | grep -q . || ran=no
            [ "$n" -ge 1 ] || [ $ran = no ] || [ -s "$lab/read.err" ] || missing=$((missing + 1))
            printf '%s\n' "$bytes" | grep -qx "c${c}g${k}r$r" || notinfile=$((notinfile + 1))
            [ "$n" -le 1 ] || doubled=$((doubled + 1))
            notices=$((notices + $(game_notices "$tag" | grep -c .)))
            game_notices "$tag" >>"$lab/notices"
            if game_notices "$tag" | grep -q . && [ "$(wc -l <"$lab/notices")" -le 5 ]; then
                echo "round $r, game $tag: $(game_notices "$tag" | tr '\n' ' ')$(grep -v '^==\|^$' "$lab/games/$tag.err" | head -3 | tr '\n' ' ')" >&2
            fi
            grep -q '^hung' "$lab/games/$tag.out" && hung=$((hung + 1))
            if [ $ran = no ]; then
                notrun=$((notrun + 1))
                [ $notrun -gt 1 ] || echo "round $r, game $tag did not run (exit $(cat "$lab/games/$tag.rc")):" \
                    "$(grep -v '^==\|^$' "$lab/games/$tag.err" | head -2 | tr '\n' ' ')" >&2
            fi
            if game_done "$tag"; then game_ms "$tag" >>"$lab/ms"; fi
            g=$((g + 1))
        done
    done
    entries=$((entries + g))
    # What a game that never ran did not store, and what a failed read did
    # not show, is no entry lost.
    norun=$((norun + notrun))
    lost=$((lost + missing))
    [ $missing -eq 0 ] || lostrounds=$((lostrounds + 1))
    if [ $missing -ne 0 ] && [ $lostrounds -le 3 ]; then
        echo "round $r: $missing of $g lost; the list holds: $(printf '%s ' $names)" >&2
    fi
    rm -f "$lab"/games/r"$r"g*
done

[ ! -s "$lab/notices" ] || { echo "notices shown:"; sort "$lab/notices" | uniq -c; } >&2
pct() { sort -n "$lab/ms" | awk -v q="$1" '{ v[NR] = $1 } END { if (!NR) { print "-"; exit }
    r = int(q * NR + 0.999999); if (r < 1) r = 1; print v[r] }'; }
echo "${label:+$label }$kind $computers x $games, $rounds rounds: $lost of $entries entries lost in $lostrounds rounds," \
    "$notices notices, $doubled doubled, $hung hung, $notinfile not (yet) in tovak.rnk's own bytes; commit ms p50 $(pct 0.5) p99 $(pct 0.99) max $(pct 1);" \
    "$norun did not run, $unread reads failed"
[ $lost -eq 0 ] && [ $notices -eq 0 ] && [ $doubled -eq 0 ] && [ $hung -eq 0 ] && [ $norun -eq 0 ] && [ $unread -eq 0 ]
