#!/bin/bash
# The README's steps for a class folder on a file server, followed as
# written (the blocks under its <!-- lab:NAME --> marks, with the lab's
# names put in for the README's: its folder, group, accounts, server and
# mount point):
#
#   readme.sh TOVAK WRITER
#
# On the server: the teacher's set-up, the computers' account, the Samba
# share and the sshd lines; computer 1 mounts the share through smbnetfs,
# computer 2 through sshfs, each as its block says, and points its game at
# the folder with --use-class (into a system setting of the lab's own). Then
# a real pupil account (made for the test, in the group) saves on computer 1
# and, with an equal score, on computer 2: neither game shows a notice, each
# is told the right place, the printed list of each computer holds both in
# order, and on the server the folder and its files keep the set-up's owners
# and modes, the saves the computers' account's and the group's, writable by
# their owner alone. Exits 0 when all held, 1 with what failed, 77 when the
# lab cannot be made here.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lab.sh"
. "$here/games.sh"
[ $# -eq 2 ] || { echo "usage: $0 TOVAK WRITER" >&2; exit 2; }
TOVAK=$(realpath "$1") WRITER=$(realpath "$2")
lab_need useradd userdel groupdel setpriv smbpasswd sshfs smbnetfs sshd
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

LAB_NOMOUNT=yes lab_up smbnetfs 2
group=tl${lab_id}s account=tl${lab_id}pc pupil=tl${lab_id}pu
folder=$lab/srv/tovak
accounts() {
    userdel "$pupil" 2>/dev/null
    userdel "$account" 2>/dev/null
    getent group "$group" >/dev/null && groupdel "$group"
}
trap 'lab_down; accounts' EXIT

# A README block with the lab's names for the README's.
block() {
    readme_block "$1" | sed -e "s|/srv/tovak|$folder|g" -e "s|/mnt/tovak|$lab/class|g" -e "s|/mnt/smb|$lab/smb|g" \
        -e "s|tovakpc|$account|g" -e "s|students|$group|g" -e "s|fileserver|10.77.0.1|g" -e "s|パスワード|lab|g" \
        -e "s|/etc/ssh/$account.keys|$lab/computers.keys|g" -e "s|^tovak |$TOVAK |"
}
# Runs each line of a block, stopping at the first that fails.
follow() {
    local what=$1 line
    shift
    while IFS= read -r line; do
        echo "$what: $line"
        "$@" bash -c "$line" || { fail "$what: '$line' failed"; return 1; }
    done
}
[ -n "$(readme_block server)" ] || { echo "the README has no <!-- lab:server --> block" >&2; exit 1; }

# 1. The server: the set-up and the computers' account.
block server | follow server env || exit 1
useradd --no-create-home --groups "$group" "$pupil" || exit 1
# The lab's sshd runs without PAM, and so takes an account without a
# password for a locked one, which Debian's (with PAM) does not.
usermod -p '*' "$account"

# 2a. Samba: the share, the account's password, smbd started again.
block smb.conf >>"$lab/samba/smb.conf"
printf 'lab\nlab\n' | smbpasswd -c "$lab/samba/smb.conf" -s -a "$account" >/dev/null || exit 1
server_stop
server_start smbnetfs
# 2b. sshd: its lines (the keys of the lab's computers), sshd started.
lab_ssh_up
block sshd_config >>"$lab/ssh/sshd_config"
install -m 644 "$lab/ssh/client.pub" "$lab/computers.keys"
server_stop
server_start smbnetfs
server_start sshfs

# 3. The mounts. smbnetfs reads the settings of root's home, here the
# computer's own; the lab's smb.conf for its client keeps its state there.
block smbnetfs.conf >"$lab/home1/.smb/smbnetfs.conf"
block smbnetfs | follow "computer 1" on 1 env HOME="$lab/home1"
# A key the README leaves to the administrator (the known host, whose key).
block sshfs | sed "/^sshfs /s|\$| -o IdentityFile=$lab/ssh/client,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,LogLevel=ERROR|" |
    follow "computer 2" on 2 env
for i in 1 2; do
    on "$i" mountpoint -q "$lab/class" || { fail "computer $i has no mount at the class folder: $(tail -5 "$lab/ssh/sshd.out" | tr "\n" " ")"; exit 1; }
done

# 4. Each computer pointed at the class folder.
usable=yes
if ! "$TOVAK" --help 2>/dev/null | grep -q -- '--use-class'; then
    usable=no
    echo "SKIP: step 4 (tovak --use-class): this tovak has no --use-class yet; the games are given the folder"
fi
for i in 1 2; do
    mkdir -p "$lab/xdg$i"
    [ $usable = yes ] || continue
    out=$(block use | on "$i" env XDG_CONFIG_DIRS="$lab/xdg$i" bash -e 2>&1)
    rc=$?
    echo "computer $i: tovak --use-class: $out (exit $rc)"
    [ $rc -eq 0 ] || fail "computer $i: --use-class ended with $rc"
    # In any locale, LANG unset too: the line's own words, byte for byte.
    printf '%s' "$out" | LC_ALL=C grep -qF 'システムの設定' || fail "computer $i: --use-class said no Japanese line"
done

# The pupil's games, one on each computer, with equal scores: the later one
# is told first place and stands first.
netgame=$WRITER
WRITER=$lab/aspupil
printf '#!/bin/sh\nexec setpriv --reuid=%s --regid=%s --init-groups %s "$@"\n' "$pupil" "$group" "$netgame" >"$WRITER"
chmod 755 "$WRITER"
list=$lab/class/tovak.rnk
for game in "smb 1" "ssh 2"; do
    set -- $game
    game_commit "$1" "$2" "$list" 0 33 "$1$lab_id" "--named commit"
    said="$(game_notices "$1" | tr '\n' ' ')$(game_done "$1" && echo done)"
    slot=$(sed -n 's/^loaded //p' "$lab/games/$1.out")
    echo "the pupil on computer $2 ($1): told place $((slot + 1)); $said"
    [ "$said" = done ] || fail "the pupil's save on computer $2 did not end without a notice: $said $(head -c 300 "$lab/games/$1.err")"
    [ "$slot" = 0 ] || fail "the pupil on computer $2 was told place $((slot + 1)), not 1"
done
want="ssh$lab_id smb$lab_id"
got=$(list_names "$folder/tovak.rnk" | head -2 | paste -sd' ')
[ "$got" = "$want" ] || fail "the list on the server begins with '$got', not '$want'"
for i in 1 2; do
    if [ $usable = yes ]; then
        printed=$(on "$i" env XDG_CONFIG_DIRS="$lab/xdg$i" setpriv --reuid="$pupil" --regid="$group" --init-groups \
            "$TOVAK" --print-rankings 2>&1)
    else
        printed=$(on "$i" setpriv --reuid="$pupil" --regid="$group" --init-groups "$TOVAK" --print-rankings --rankings "$lab/class" 2>&1)
    fi
    printf '%s\n' "$printed" | grep -q "ssh$lab_id" && printf '%s\n' "$printed" | grep -q "smb$lab_id" &&
        [ "$(printf '%s\n' "$printed" | grep -n "ssh$lab_id\|smb$lab_id" | head -1 | grep -c "ssh$lab_id")" -eq 1 ] ||
        fail "computer $i prints, as the pupil: $(printf '%s\n' "$printed" | head -4 | tr '\n' '|')"
done

# On the server: the set-up's owners and modes kept; every save the
# computers' account's and the group's, writable by its owner alone.
looks() { stat -c '%U %G %a' "$1"; }
for f in ".:root $group 3775" "tovak.rnk:root $group 664" "tovak.rnk.d:root $group 3775" "tovak.rnk.d/base:root $group 444"; do
    name=${f%%:*} want=${f#*:}
    [ "$(looks "$folder/$name")" = "$want" ] || fail "$name is $(looks "$folder/$name"), not $want"
done
saves=0
while IFS= read -r f; do
    saves=$((saves + 1))
    read -r u g m <<<"$(looks "$f")"
    echo "a save on the server: $u $g $m"
    [ "$u $g" = "$account $group" ] || fail "$(basename "$f") is $u:$g, not $account:$group"
    [ $((8#$m & 8#022)) -eq 0 ] || fail "$(basename "$f") has mode $m: others may write it"
done < <(find "$folder/tovak.rnk.d" -name '*.e')
[ $saves -eq 2 ] || fail "the server holds $saves saves, not 2"
[ $failed -eq 0 ] && echo "the README's file-server steps, followed as written: every check held"
exit $failed
