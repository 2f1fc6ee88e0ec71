#!/bin/sh
# Shared-list stress: for 2, 4 and 8 games committing at the same instant, on
# one computer and with half of them on another computer (its own host name
# and machine identity, its clock CLOCK off, +20s by default; needs root for
# unshare and faketime), entries lost out of entries committed and the
# commit's median, p95, p99 and maximum. Writes the figures into the section
# "Shared rankings under contention" of docs/performance.md (REPORT=no: only
# print them). With BEFORE naming a commit (e.g. BEFORE=28f73c5) the same runs
# are made first against the ranking code of that commit: its own
# tests/rankwriter (which must have the commit mode), built in a temporary
# git worktree.
#   bench/rankstress.sh            ROUNDS=100 by default
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${ROUNDS:-100}
clock=${CLOCK:-+20s}
jobs=${JOBS:-$(nproc)}
report=${REPORT:-yes}
build=$here/build-bench-rank
out=$here/docs/performance.md
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"; [ -z "${BEFORE:-}" ] || git -C "$here" worktree remove --force "$tmp/old" 2>/dev/null || true' EXIT INT TERM

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOVAK_TESTS=ON -DTOVAK_BENCH=ON -DTOVAK_BENCH_RANKONLY=ON >/dev/null
cmake --build "$build" -j"$jobs" --target rankwriter rankstress >/dev/null

elsewhere=yes
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null || ! command -v faketime >/dev/null; then
    echo "not root, or unshare or faketime missing: games of another computer are left out" >&2
    elsewhere=
fi

run() { # label writer
    for w in 2 4 8; do
        for where in "" ${elsewhere:+"$clock"}; do
            d=$tmp/list$w$where
            mkdir -p "$d"
            line=$("$build/bin/rankstress" "$2" "$d" "$w" "$rounds" $where)
            echo "$1: $line"
            echo "$1: $line" >>"$tmp/results"
        done
    done
}

: >"$tmp/results"
if [ -n "${BEFORE:-}" ]; then
    git -C "$here" worktree add --detach "$tmp/old" "$BEFORE" >/dev/null 2>&1
    cmake -S "$tmp/old" -B "$tmp/oldbuild" -DCMAKE_BUILD_TYPE=Release -DTOVAK_TESTS=ON >/dev/null
    cmake --build "$tmp/oldbuild" -j"$jobs" --target rankwriter >/dev/null
    run "before ($BEFORE)" "$tmp/oldbuild/bin/rankwriter"
fi
run "now ($(git -C "$here" rev-parse --short HEAD))" "$build/bin/rankwriter"

[ "$report" = yes ] || exit 0

# One table row from a line of rankstress:
#   LABEL: games N WHERE rounds R: L of C entries lost, K notices; commit ms median M p95 P p99 Q max X
rows=$(awk '{
        i = index($0, ": games ")
        label = substr($0, 1, i - 1)
        n = split(substr($0, i + 8), t, " ")
        where = t[2] == "on-one-computer" ? "one computer" : "half on another computer, clock " substr(t[2], 16, length(t[2]) - 16)
        goal = t[1] == 8 ? (t[19] + 0 <= 50 ? "p99 ≤ 50 ms: met" : "p99 ≤ 50 ms: **missed**") : ""
        lost = t[5] == 0 ? "0" : "**" t[5] "**"
        printf "| %s | %s | %s | %s of %s | %s | %s ms | %s ms | %s ms | %s ms | %s |\n", label, t[1], where, lost, t[7], t[10], t[15], t[17], t[19], t[21], goal
    }' "$tmp/results")
load=$(cut -d' ' -f1-3 /proc/loadavg)
section=$tmp/section
{
    echo "## Shared rankings under contention"
    echo
    echo "Measured by \`bench/rankstress.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average"
    echo "after the runs $load, Release"
    echo "build, $rounds rounds of each. In each round the list is emptied, the games load (all windows"
    echo "open together), then all commit at the same instant; game w commits to range w mod 4, so every"
    echo "entry belongs in the list. \"Another computer\" is a game with a host name, machine-id and"
    echo "boot_id of its own (\`unshare -um\`) and its clock off (\`faketime\`). The commit time is the"
    echo "ranking window's \`commitname\` from the click to the return (waiting for the lock included)."
    echo "Every game runs under the account that runs the script; the faults between accounts are the"
    echo "shared-list tests' (\`tests/test_rankshare.cpp\`)."
    echo
    echo "| ranking code | games at once | where | entries lost | notices | median | p95 | p99 | max | goal |"
    echo "|---|---|---|---|---|---|---|---|---|---|"
    echo "$rows"
    echo
} >"$section"

# The section replaces the one already there, or goes before the notes.
if grep -q '^## Shared rankings under contention' "$out"; then
    awk -v f="$section" '
        /^## Shared rankings under contention/ { while ((getline l < f) > 0) print l; skip = 1; next }
        skip && /^## / { skip = 0 }
        !skip' "$out" >"$tmp/new"
elif grep -q '^## Where the time goes' "$out"; then
    awk -v f="$section" '/^## Where the time goes/ { while ((getline l < f) > 0) print l } { print }' "$out" >"$tmp/new"
else
    cat "$out" "$section" >"$tmp/new"
fi
cp "$tmp/new" "$out"
echo "wrote the shared rankings section of $out"
