#!/bin/bash
# What a room's network does to a save, through KIND's mounts (smbnetfs or
# sshfs), each CASE in a lab of its own:
#
#   faults.sh KIND CASE WRITER
#
#   emptylist   computer 2 opens a list that does not exist yet, computer 1
#               saves, then computer 2 saves: both entries stay (0.5 s and
#               2 s apart)
#   stalled     the link of computer 1 is cut while its save writes; once it
#               has told the pupil, the link returns and computer 2 saves
#               twice: nothing computer 2 stored is rolled back, and the
#               stalled entry shows only if its game said it was (or might
#               be: "...かもしれません") recorded, and must show if it said so
#   late        what computer 1 sends during its save is held up on the way
#               until its game has told the pupil, then lands while computer
#               2 saves: the same checks
#   stopsave    the server stops while computer 1's save writes, then starts
#               again: the same
#   stopread    the server is stopped when computer 1 opens the list: the
#               game says it cannot read before a name is typed, and no entry
#               is lost once the server is back
#   vanished    the share leaves computer 1 (sshfs: its server stops and the
#               mount goes; smbnetfs: it is unmounted), so the named folder is
#               an empty local folder: nothing is written there and the game
#               says why
#   refused     the client refuses for a moment (its first answer to the
#               call, through strace): the entry's link or rename (EACCES), the
#               base's link (EACCES), the listing of the entries (EIO), and
#               its first few answers to finding the list's folder, the list
#               and the folder of entries (EIO: three, four for the list, which
#               is looked at twice each time, so that the read after the
#               load's first look is refused too, where a game that did not
#               wait would give up); each save is stored all the same, with
#               no notice
#   deadline    with computer 1's link cut, opening the list and saving each
#               end within the deadline (DEADLINE seconds, 6 by default, and
#               2 s to start and end the process) with a notice
#
# After each case, the folder of this machine's disk beneath the mount point
# must still be empty. Exits 0 when every check held, 1 with what failed, 77
# when the lab cannot be made here.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lab.sh"
. "$here/games.sh"
[ $# -eq 3 ] || { echo "usage: $0 KIND CASE WRITER" >&2; exit 2; }
kind=$1 case=$2 WRITER=$(realpath "$3")
deadline=${DEADLINE:-6}
failed=0

fail() {
    echo "FAIL: $*"
    failed=1
}

# Checks that the list FILE (read on the server) holds each NAME.
holds() {
    local file=$1 name names
    shift
    names=$(list_names "$file")
    for name in "$@"; do
        printf '%s\n' "$names" | grep -qx "$name" || fail "$name is not in the list, which holds: $(printf '%s ' $names)"
    done
}

# The stalled game's entry may be in the list only if its game said it was
# recorded (ended with "done" and no notice), and must be then.
toldtruly() {
    local tag=$1 file=$2 name=$3 said in=no
    list_names "$file" | grep -qx "$name" && in=yes
    if game_done "$tag" && ! game_notices "$tag" | grep -q .; then
        said=recorded
    elif game_notices "$tag" | grep -q 'かもしれません'; then
        # "... may be recorded when the server is back": either is true.
        said="perhaps recorded ($(game_notices "$tag" | tr '\n' ' '))"
    else
        said="not recorded ($(game_notices "$tag" | tr '\n' ' '))"
    fi
    echo "the stalled game said: $said; its entry is in the list: $in"
    case $said/$in in
    recorded/no) fail "the game said its entry was recorded, and it is not in the list" ;;
    not*/yes) fail "the game said its entry was not recorded, and it is in the list" ;;
    esac
}

# Mounts the share again on every computer that lost it.
remount() {
    local i
    for i in $(seq 1 "$lab_n"); do
        if [ "$lab_kind" = sshfs ] && ! on "$i" mountpoint -q "$lab/class"; then
            on "$i" umount -l "$lab/class" 2>/dev/null
            lab_mount "$i"
        fi
    done
}

# Waits until computer 1's save has begun writing a file on the server.
save_writing() {
    local dir=$1 before=$lab/before
    find "$dir" -type f >"$before"
    game_release stalled
    new_file "$dir" "$before" || fail "the save made no file on the server in 20 s"
}

case_emptylist() {
    local gap i=0
    for gap in 0.5 2; do
        i=$((i + 1))
        mkdir "$lab/srv/share/e$i"
        local f=$lab/class/e$i/tovak.rnk
        game_start late$i 2 "$f" 0 20 "late$i"
        game_loaded late$i
        game_commit first$i 1 "$f" 0 30 "first$i"
        sleep "$gap"
        game_release late$i
        game_wait late$i
        echo "$gap s apart: first$i: $(game_notices first$i | tr '\n' ' ')late$i: $(game_notices late$i | tr '\n' ' ')"
        holds "$lab/srv/share/e$i/tovak.rnk" "first$i" "late$i"
    done
}

# Computer 1's save is cut off by STOP (a command), and put back by BACK.
stalledsave() {
    local stop=$1 back=$2
    mkdir "$lab/srv/share/s"
    local f=$lab/class/s/tovak.rnk
    game_commit before 2 "$f" 0 10 before
    SLOWWRITES=300 game_start stalled 1 "$f" 0 20 stalled
    game_loaded stalled
    save_writing "$lab/srv/share/s"
    $stop
    if game_answers stalled 40; then
        echo "the stalled save answered after $waited s: $(game_notices stalled | tr '\n' ' ')$(game_done stalled && echo done)"
    else
        fail "the stalled save had not answered after 40 s"
    fi
    if [ "$stop" = stall ]; then
        # Computer 2 saves while computer 1's writes are still on their way;
        # they land afterwards.
        game_commit after 2 "$f" 1 30 after
        $back
        sleep 2
    else
        $back
        game_commit after 2 "$f" 1 30 after
    fi
    # A write held up on the way lands now, if ever.
    sent_all 1 || fail "computer 1 still had bytes for the server 60 s after the server was back"
    game_commit next 2 "$f" 2 40 next
    game_wait stalled
    holds "$lab/srv/share/s/tovak.rnk" before after next
    toldtruly stalled "$lab/srv/share/s/tovak.rnk" stalled
}

case_stalled() { stalledsave "linkcut 1" "linkback 1"; }

# What computer 1 sent during its save is held up on the way (the relay
# stops), past the notice and past computer 2's save, and then lands.
case_late() { stalledsave stall unstall; }

serverback() {
    server_start "$lab_kind"
    remount
}

case_stopsave() { stalledsave "server_stop" serverback; }

case_stopread() {
    mkdir "$lab/srv/share/s"
    local f=$lab/class/s/tovak.rnk
    game_commit before 2 "$f" 0 10 before
    server_stop
    game_start reader 1 "$f" 1 20 reader
    if game_loaded reader && sleep 1 && game_notices reader | grep -q .; then
        echo "opening the list with the server stopped: $(game_notices reader | tr '\n' ' ')"
    else
        fail "the list was opened with the server stopped and the game said nothing before the name"
    fi
    game_release reader
    game_answers reader 40 || fail "the game had not ended 40 s after its Enter"
    serverback
    game_wait reader
    game_commit after 2 "$f" 2 30 after
    holds "$lab/srv/share/s/tovak.rnk" before after
}

case_vanished() {
    local f=$lab/class/tovak.rnk mode=commit
    writer_reads && mode="--named commit"
    game_commit before 1 "$f" 0 10 before
    if [ "$kind" = sshfs ]; then
        server_stop
        local w=0
        while on 1 mountpoint -q "$lab/class"; do
            sleep 0.1
            w=$((w + 1))
            [ $w -lt 100 ] || { fail "the sshfs mount was still there 10 s after its server stopped"; break; }
        done
    else
        on 1 umount "$lab/class"
        on 1 fusermount3 -u "$lab/smb"
    fi
    game_commit gone 1 "$f" 1 20 gone "$mode"
    echo "committing in the vanished folder ($mode): $(game_notices gone | tr '\n' ' ')$(game_done gone && echo done)"
    game_notices gone | grep -q . || fail "the game gave no notice in a folder whose share has gone"
    # Nothing in the empty local folder: checked after every case, below.
}

case_deadline() {
    mkdir "$lab/srv/share/s"
    local f=$lab/class/s/tovak.rnk limit=$((deadline + 2))
    game_commit before 1 "$f" 0 10 before
    linkcut 1
    game_start reader 1 "$f" 1 20 reader
    if game_opens reader "$limit"; then
        echo "opening the list with the link cut: $waited s: $(game_notices reader | tr '\n' ' ')"
    else
        fail "opening the list with the link cut: no answer in $limit s"
    fi
    linkback 1
    game_release reader
    game_wait reader
    game_start saver 1 "$f" 2 30 saver
    game_loaded saver
    linkcut 1
    game_release saver
    if game_answers saver "$limit"; then
        echo "saving with the link cut: $waited s: $(game_notices saver | tr '\n' ' ')$(game_done saver && echo done)"
        game_notices saver | grep -q . || fail "the save over a cut link said nothing"
    else
        fail "saving with the link cut: no answer in $limit s"
    fi
    linkback 1
    game_wait saver
}

case_refused() {
    local what
    for what in "entry link,rename EACCES 1" "base link EACCES 1" "listing openat EIO 1" "folder newfstatat EIO 3" \
        "list newfstatat EIO 4" "entries newfstatat EIO 3"; do
        set -- $what
        mkdir "$lab/srv/share/$1"
        "$WRITER" prepare "$lab/srv/share/$1/tovak.rnk" >/dev/null
        # A list whose base a game has yet to make.
        [ "$1" != base ] || rm "$lab/srv/share/$1/tovak.rnk.d/base"
        local refuse=$2:$3
        case $1 in
        folder) refuse=$refuse:$lab/class/$1 ;;
        list) refuse=$refuse:$lab/class/$1/tovak.rnk ;;
        listing | entries) refuse=$refuse:$lab/class/$1/tovak.rnk.d ;;
        esac
        REFUSE=$refuse REFUSED=$4 game_commit "$1" 1 "$lab/class/$1/tovak.rnk" 0 20 "$1"
        echo "$3 for the $1 ($2): $(game_notices "$1" | tr '\n' ' ')$(game_done "$1" && echo done)"
        game_done "$1" && ! game_notices "$1" | grep -q . ||
            fail "$3 for a moment at the $1 was not waited out: $(game_notices "$1" | tr '\n' ' ')$(grep '^tovak' "$lab/games/$1.err" | head -2)"
        holds "$lab/srv/share/$1/tovak.rnk" "$1"
    done
}

case $case in
emptylist | stalled | late | stopsave | stopread | vanished | refused | deadline) ;;
*) echo "unknown case $case" >&2; exit 2 ;;
esac
case $case in stalled | late | stopsave | refused) lab_need strace ;; esac
[ "$case" != late ] || export LAB_RELAY=yes
lab_up "$kind" 2
LIMIT=90
"case_$case"
# Under every computer's mount lies a folder of this machine's disk, which
# no save may ever reach, whatever happened to the share.
left=$(find "$lab/class" -mindepth 1)
[ -z "$left" ] || fail "a game wrote beneath the mount point, on this machine's disk: $(printf '%s ' $left)"
[ $failed -eq 0 ] && echo "$kind $case: every check held"
exit $failed
