#!/usr/bin/env bash
# scripts/services.sh: what the set-up commands leave of the system's
# services. Debian's packages enable their services when installed (samba's
# smbd, nmbd and samba-ad-dc, openssh-server's ssh) and start them where
# policy-rc.d allows; the tests run their own servers inside network
# namespaces of their own and need neither.
#
#   services.sh enabled        the units enabled in /etc/systemd/system (a
#                              link in a .wants or .requires folder), one a line
#   services.sh running        the servers running in this network namespace
#                              (process id and name), one a line
#   services.sh undo BEFORE    disables every unit enabled now that is not in
#                              the file BEFORE (from `enabled`), and stops it
#                              where systemd runs
#   services.sh check BEFORE RUNNING
#                              fails loudly (exit 1) when a unit is enabled
#                              that is not in BEFORE, or a server runs that
#                              is not in RUNNING; names those enabled before,
#                              which stay so
set -euo pipefail
export LC_ALL=C

# The processes of Samba's and OpenSSH's servers, by their whole names.
servers='smbd.*|nmbd|samba.*|rpcd_.*|winbindd|sshd'

enabled() {
    [ -d /etc/systemd/system ] || return 0
    find /etc/systemd/system -mindepth 2 -maxdepth 2 -type l \( -path '*.wants/*' -o -path '*.requires/*' \) \
        -printf '%f\n' | sort -u
}

running() {
    pgrep -l --ns $$ --nslist net . | grep -E "^[0-9]+ ($servers)\$" | sort || true
}

case ${1:-} in
enabled) enabled ;;
running) running ;;
undo)
    [ $# -eq 2 ] || { echo "usage: $0 undo BEFORE" >&2; exit 2; }
    for unit in $(enabled | comm -13 "$2" -); do
        echo "Disabling $unit, which the install enabled: the tests run their own servers."
        systemctl --no-reload disable "$unit" >/dev/null 2>&1 || { echo "systemctl could not disable $unit" >&2; exit 1; }
        # Where systemd runs, a unit that policy-rc.d did not hold back may
        # have been started.
        if [ -d /run/systemd/system ] && systemctl -q is-active "$unit"; then
            systemctl stop "$unit"
        fi
    done
    ;;
check)
    [ $# -eq 3 ] || { echo "usage: $0 check BEFORE RUNNING" >&2; exit 2; }
    bad=0
    for unit in $(enabled | comm -13 "$2" -); do
        echo "FAILED: $unit is enabled, and was not before ./setup.sh test: disable it with systemctl disable $unit" >&2
        bad=1
    done
    while read -r pid name; do
        echo "FAILED: $name (process $pid) runs outside the tests' network namespaces, and did not before ./setup.sh test" >&2
        bad=1
    done < <(running | comm -13 "$3" -)
    kept=$(enabled | comm -12 "$2" - | grep -E '^(smbd|nmbd|samba-ad-dc|samba|ssh|sshd)\.(service|socket)$' || true)
    [ -z "$kept" ] || echo "Enabled before ./setup.sh test and left so: $(echo $kept)."
    exit $bad
    ;;
*) echo "usage: $0 enabled | running | undo BEFORE | check BEFORE RUNNING" >&2; exit 2 ;;
esac
