#!/bin/bash
# tovak.rnk, the 900-byte list that earlier versions and teachers read,
# follows the lists every game reads after every save and every view, through
# KIND's mounts (smbnetfs, sshfs, rclone):
#
#   listfile.sh KIND WRITER [ROUNDS]
#
# One folder, set up on the server as a teacher's set-up leaves it, for the
# whole test. Each round (ROUNDS, 8 by default) the three computers each save
# a game at the same moment while one of them (in turn) also opens the list
# only to view it, which rewrites tovak.rnk from what it read. Every score
# enters its range's best five. Then, for each computer in turn, tovak.rnk on
# the server is put back in place as it was before the round (as a client's
# write that landed late leaves it), and that computer views the list. After
# the round's saves and after each view, tovak.rnk must be, byte for byte, the
# lists as the store reads them on the server: on the server's own disk, and
# as each computer reads the file.
#
# With KIND rclone, a client that caches writes is in the room: computers 1
# and 2 mount with sshfs and save, computer 3 mounts with rclone
# (--vfs-cache-mode writes, the README's options) and only views, since it
# refuses every save (link() answered with EIO; told to the pupil, see
# cacheloss.sh). What it writes reaches the server only after its write-back
# delay, so every check of a round in which it viewed waits WRITEBACK seconds
# (3) first: a write of its that lands late must not put an older list over
# the one the others wrote. What rclone 1.60 does not keep is not checked,
# only counted: its own rewrite of tovak.rnk (now and then answered with
# success while the server keeps the old list, and the new one under its
# temporary name), and the file as it reads it (its own copy, kept after the
# server's changed).
#
# Prints one line:
#   KIND: W of C checks found tovak.rnk apart from the store, M saves
#   missing, N notices
# (with rclone, then what its computer's views and reads kept) and exits 1
# when any check did, a save is not in the lists or a game showed a notice;
# 77 when the lab cannot be made here.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lab.sh"
. "$here/games.sh"
[ $# -ge 2 ] || { echo "usage: $0 KIND WRITER [ROUNDS]" >&2; exit 2; }
kind=$1 WRITER=$(realpath "$2") rounds=${3:-8}
[ "$rounds" -le 9 ] || { echo "at most 9 rounds: every score must enter its range's best five" >&2; exit 2; }

savers=(1 2 3) kept=(1 2 3) cached= grace=0
if [ "$kind" = rclone ]; then
    export LAB_MOUNTS="sshfs sshfs rclone"
    savers=(1 2) kept=(1 2) cached=3
    grace=${WRITEBACK:-3}
fi
lab_up "$kind" 3
mkdir "$lab/srv/share/class"
srv=$lab/srv/share/class/tovak.rnk f=$lab/class/class/tovak.rnk
"$WRITER" prepare "$srv" >"$lab/prepare.out" || { echo "cannot prepare the folder: $(cat "$lab/prepare.out")" >&2; exit 1; }

# The records (1 to 75) in which two 900-byte files differ.
records() {
    cmp -l "$1" "$2" 2>/dev/null | awk '{ r[int(($1 - 1) / 12) + 1] = 1 } END { for (n in r) print n }' | sort -n | paste -sd' '
}

# The records in which computer N's view of tovak.rnk differs from the
# store's lists ($lab/want); empty when none.
seenapart() {
    on "$1" cat "$f" >"$lab/seen$1" 2>"$lab/seen$1.err" || { echo "all (it cannot read it: $(cat "$lab/seen$1.err"))"; return; }
    cmp -s "$lab/want" "$lab/seen$1" || echo "$(records "$lab/want" "$lab/seen$1") ($(stat -c %s "$lab/seen$1") bytes)"
}

checks=0 wrong=0 missing=0 notices=0 rviews=0 rfollowed=0 rreads=0 rstale=0
# Checks tovak.rnk after WHAT: on the server's disk and as each computer
# reads it. With VIEWER the caching client's computer, what its own view
# left on the server is only counted.
follows() {
    local what=$1 viewer=${2:-} i d apart=
    [ -z "$cached" ] || sleep "$grace"
    "$WRITER" compose "$srv" >"$lab/want" 2>"$lab/want.err" || { echo "the store cannot be read: $(cat "$lab/want.err")" >&2; exit 1; }
    cmp -s "$lab/want" "$srv" || apart+="on the server's disk records $(records "$lab/want" "$srv") ($(stat -c %s "$srv") bytes); "
    for i in "${kept[@]}"; do
        d=$(seenapart "$i")
        [ -z "$d" ] || apart+="computer $i reads records $d; "
    done
    if [ -n "$cached" ]; then
        rreads=$((rreads + 1))
        [ -z "$(seenapart "$cached")" ] || rstale=$((rstale + 1))
        if [ "$viewer" = "$cached" ]; then
            rviews=$((rviews + 1))
            if [ -z "$apart" ]; then rfollowed=$((rfollowed + 1)); fi
            return
        fi
    fi
    checks=$((checks + 1))
    [ -n "$apart" ] || return 0
    wrong=$((wrong + 1))
    [ $wrong -gt 5 ] || echo "after $what: tovak.rnk apart from the store: $apart" >&2
}

# A game's notices, counted and shown.
told() {
    local tag=$1
    game_notices "$tag" | grep -q . || return 0
    notices=$((notices + 1))
    echo "game $tag: $(game_notices "$tag" | tr '\n' ' ')$(grep '^tovak' "$lab/games/$tag.err" | head -2 | tr '\n' ' ')" >&2
}

follows "the set-up"
for r in $(seq 1 "$rounds"); do
    range=$(((r - 1) % 4))
    viewer=$((r % 3 + 1))
    tags=()
    cp "$srv" "$lab/before"
    for c in "${savers[@]}"; do
        # Above every earlier score of the range.
        game_start "r${r}c$c" "$c" "$f" "$range" $((10 + 4 * r + c)) "r${r}c$c"
        tags+=("r${r}c$c")
    done
    game_start "r${r}v" "$viewer" "$f" "$range" 0 "r${r}v"
    game_loaded "${tags[@]}" "r${r}v" || exit 1
    game_release "${tags[@]}" "r${r}v"
    game_wait "${tags[@]}" "r${r}v"
    for tag in "${tags[@]}" "r${r}v"; do told "$tag"; done
    for tag in "${tags[@]}"; do
        "$WRITER" read "$srv" | grep -qx "[0-9]* [0-9]* $tag" ||
            { missing=$((missing + 1)); echo "round $r: game $tag is not in the store's lists" >&2; }
    done
    follows "round $r's saves (and computer $viewer's view beside them)"
    for c in 1 2 3; do
        dd if="$lab/before" of="$srv" conv=notrunc status=none
        game_commit "r${r}w$c" "$c" "$f" "$range" 0 "r${r}w$c"
        told "r${r}w$c"
        follows "round $r's view on computer $c" "$c"
    done
    rm -f "$lab"/games/r"$r"*
done
echo "$kind: $wrong of $checks checks found tovak.rnk apart from the store, $missing saves missing, $notices notices" \
    "${cached:+(rclone's computer: $rfollowed of $rviews of its views left the server's tovak.rnk as the store reads it, $rstale of $rreads of its reads found it apart)}"
[ $wrong -eq 0 ] && [ $missing -eq 0 ] && [ $notices -eq 0 ]
