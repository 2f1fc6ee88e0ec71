#!/bin/bash
# The shared list on a file server: 8 games committing at the same instant,
# on one computer and on two computers (4 each), through smbnetfs, through
# sshfs and on this machine's disk (the control), ROUNDS rounds (50) of each,
# in the lab of the network tests (tests/net/lab.sh: a Samba and an SSH
# server in a network namespace of their own, each computer a network and a
# mount namespace with its own FUSE client; needs root). Prints entries lost
# out of entries committed, the notices, and the commit's p50, p99 and
# maximum, and writes them into the section "Shared rankings on a file
# server" of docs/performance.md (REPORT=no: only print them). With BEFORE
# naming a commit (e.g. BEFORE=db8d840) the same runs are made first with
# that commit's rankwriter, built in a temporary git worktree.
#   bench/netstress.sh
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${ROUNDS:-50}
jobs=${JOBS:-$(nproc)}
report=${REPORT:-yes}
build=$here/build-bench-net
out=$here/docs/performance.md
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"; [ -z "${BEFORE:-}" ] || git -C "$here" worktree remove --force "$tmp/old" 2>/dev/null || true' EXIT INT TERM

[ "$(id -u)" -eq 0 ] || { echo "needs root, for the network and mount namespaces and the FUSE mounts" >&2; exit 1; }
"$here/scripts/install-missing.sh" samba smbnetfs sshfs fuse3 openssh-server openssh-client iproute2 nftables strace socat procps

writer() { # source-tree build-dir: builds its rankwriter in Release
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DTOVAK_TESTS=ON >/dev/null
    cmake --build "$2" -j"$jobs" --target rankwriter >/dev/null
}

run() { # label rankwriter
    local kind where
    for kind in local smbnetfs sshfs; do
        for where in "1 8" "2 4"; do
            # shellcheck disable=SC2086
            line=$(bash "$here/tests/net/commitsatonce.sh" "$kind" "$2" "$rounds" $where "$1" 2>/dev/null || true)
            echo "$line"
            echo "$line" >>"$tmp/results"
        done
    done
}

: >"$tmp/results"
if [ -n "${BEFORE:-}" ]; then
    git -C "$here" worktree add --detach "$tmp/old" "$BEFORE" >/dev/null 2>&1
    writer "$tmp/old" "$tmp/oldbuild"
    run "before($BEFORE)" "$tmp/oldbuild/bin/rankwriter"
fi
writer "$here" "$build"
run "now($(git -C "$here" rev-parse --short HEAD))" "$build/bin/rankwriter"

[ "$report" = yes ] || exit 0

# One table row from a line of commitsatonce.sh:
#   LABEL KIND C x G, R rounds: L of E entries lost in K rounds, N notices, D doubled, H hung,
#   F not (yet) in tovak.rnk's own bytes; commit ms p50 P p99 Q max X
rows=$(awk 'NF >= 36 {
        g = $5; sub(",", "", g)
        where = $3 == 1 ? g " on one computer" : g " on each of " $3 " computers"
        mount = $2 == "local" ? "this disk" : $2
        lost = $8 == 0 ? "0" : "**" $8 "**"
        printf "| %s | %s | %s | %s of %s (in %s rounds) | %s | %s ms | %s ms | %s ms |\n",
            $1, mount, where, lost, $10, $14, $16, $32, $34, $36
    }' "$tmp/results")
load=$(cut -d' ' -f1-3 /proc/loadavg)
section=$tmp/section
{
    echo "## Shared rankings on a file server"
    echo
    echo "Measured by \`bench/netstress.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average"
    echo "after the runs $load, Release build, $rounds rounds of each. A Samba server (\`smbd\`) and"
    echo "\`sshd\` run in a network namespace of their own; each computer is a network and a mount"
    echo "namespace of its own, linked to the server through a bridge, mounting the share with its own"
    echo "\`smbnetfs\` or \`sshfs\` (the lab of \`tests/net/\`); \"this disk\" is the same folder bound"
    echo "into each computer, the control. Each round has a new list in a new folder; every game loads"
    echo "it, then all commit at the same instant, game g to range g mod 4, so every entry belongs in"
    echo "the list, which is read afterwards on the server as the game reads it. The commit time is"
    echo "\`rankwriter\`'s, from the pupil's Enter to the end of the save."
    echo
    echo "| ranking code | mount | games | entries lost | notices | p50 | p99 | max |"
    echo "|---|---|---|---|---|---|---|---|"
    echo "$rows"
    echo
} >"$section"

if grep -q '^## Shared rankings on a file server' "$out"; then
    awk -v f="$section" '
        /^## Shared rankings on a file server/ { while ((getline l < f) > 0) print l; skip = 1; next }
        skip && /^## / { skip = 0 }
        !skip' "$out" >"$tmp/new"
elif grep -q '^## Where the time goes' "$out"; then
    awk -v f="$section" '/^## Where the time goes/ { while ((getline l < f) > 0) print l } { print }' "$out" >"$tmp/new"
else
    cat "$out" "$section" >"$tmp/new"
fi
cp "$tmp/new" "$out"
echo "wrote the file-server section of $out"
