#!/bin/bash
# The test command's install on a machine that has never had samba or
# openssh-server: a copy of this root (an overlay whose changes go to a
# scratch folder, in a mount namespace of its own, so this machine is not
# touched) from which both are purged, and the machine's own policy-rc.d (a
# container's) removed, as on a fresh Debian 12. Then twice, as the test command would:
#   fresh    scripts/install-missing.sh installs both: afterwards no unit of
#            theirs is enabled, and no server runs
#   kept     an administrator had installed openssh-server, its ssh.service
#            enabled, before the test command installs samba: ssh.service
#            stays enabled, samba's units do not
#
#   freshservices.sh           (as root; needs apt to reach Debian's archive)
#
# Exits 0 when all held, 1 with what did not, 77 where it cannot run.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root, for a mount namespace and an overlay of the root"
[ "${TOVAK_FRESH:-}" = inside ] || {
    scratch=$(mktemp -d /tmp/tovakfresh.XXXXXX)
    trap 'rm -rf "$scratch"' EXIT
    TOVAK_FRESH=inside scratch=$scratch unshare --mount --propagation private --pid --fork "$0"
    exit $?
}
mkdir -p "$scratch/up" "$scratch/work" "$scratch/root"
mount -t overlay overlay -o "lowerdir=/,upperdir=$scratch/up,workdir=$scratch/work" "$scratch/root" 2>"$scratch/mount.err" ||
    skip "cannot make an overlay of the root here: $(cat "$scratch/mount.err")"
r=$scratch/root
mount -t proc proc "$r/proc"
mount --rbind /dev "$r/dev"
mount -t tmpfs tmpfs "$r/run"
mount -t tmpfs tmpfs "$r/tmp"
mkdir -p "$r/run/lock" "$r/src"
mount --bind "$here" "$r/src"
inroot() { chroot "$r" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
failed=0
fail() { echo "FAIL: $*"; failed=1; }

purge() {
    inroot apt-get purge -y -q samba samba-common samba-common-bin openssh-server >"$scratch/purge.out" 2>&1 ||
        { cat "$scratch/purge.out"; echo "FAIL: cannot purge samba and openssh-server in the copy"; exit 1; }
    rm -f "$r/usr/sbin/policy-rc.d"
}

# Installs samba and openssh-server as the test command does, and checks
# that no unit is enabled but those in KEPT, which must be.
install() {
    local what=$1 kept=$2 unit enabled
    if ! inroot /src/scripts/install-missing.sh samba openssh-server >"$scratch/install.out" 2>&1; then
        tail -20 "$scratch/install.out"
        fail "$what: the install did not succeed"
        return
    fi
    grep '^Disabling' "$scratch/install.out"
    enabled=$(inroot /src/scripts/services.sh enabled)
    for unit in $(echo "$enabled" | grep -E '^(smbd|nmbd|samba-ad-dc|samba|ssh|sshd)\.(service|socket)$'); do
        echo "$kept" | grep -qx "$unit" || fail "$what: $unit is enabled after the install"
    done
    for unit in $kept; do
        echo "$enabled" | grep -qx "$unit" || fail "$what: $unit was enabled before the install and is not now"
    done
    [ ! -e "$r/usr/sbin/policy-rc.d" ] || fail "$what: the install left a policy-rc.d"
    # The copy's own process namespace: servers of other tests run outside it.
    local p
    for p in "$r"/proc/[0-9]*; do
        case $(cat "$p/comm" 2>/dev/null) in
        smbd* | nmbd | samba* | sshd) fail "$what: $(cat "$p/comm") runs after the install" ;;
        esac
    done
    echo "$what: enabled after the install: $(echo $enabled)"
}

inroot apt-get update -q >"$scratch/update.out" 2>&1 || skip "apt cannot reach Debian's archive: $(tail -3 "$scratch/update.out" | tr '\n' ' ')"
purge
install fresh ""

purge
# The administrator's own install, under a policy that starts nothing here
# (this root's network is the machine's).
printf '#!/bin/sh\nexit 101\n' >"$r/usr/sbin/policy-rc.d"
chmod 755 "$r/usr/sbin/policy-rc.d"
inroot apt-get install -y -q --no-install-recommends openssh-server >"$scratch/admin.out" 2>&1 ||
    { tail "$scratch/admin.out"; fail "kept: cannot install openssh-server"; }
rm -f "$r/usr/sbin/policy-rc.d"
inroot /src/scripts/services.sh enabled | grep -qx ssh.service || fail "kept: Debian's install of openssh-server did not enable ssh.service"
install kept ssh.service

[ $failed -eq 0 ] && echo "samba and openssh-server installed as the test command does: none of their services enabled or running but the one enabled before"
exit $failed
