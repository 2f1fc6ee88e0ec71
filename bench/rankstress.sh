#!/bin/sh
# Shared-list stress: entries lost out of entries committed with 2 and 4
# games committing at once, and commit latency, for this tree and, when
# BEFORE names a commit (e.g. BEFORE=28f73c5), for the ranking code of that
# commit, built in a temporary git worktree with this tree's rankcommit.
#   bench/rankstress.sh            ROUNDS=100 by default
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${ROUNDS:-100}
jobs=${JOBS:-$(nproc)}
build=$here/build-bench-rank
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"; [ -z "${BEFORE:-}" ] || git -C "$here" worktree remove --force "$tmp/old" 2>/dev/null || true' EXIT INT TERM

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOVAK_BENCH=ON -DTOVAK_BENCH_RANKONLY=ON >/dev/null
cmake --build "$build" -j"$jobs" --target rankcommit rankstress >/dev/null

run() { # label writer
    for w in 2 4; do
        mkdir -p "$tmp/list$w"
        printf '%s: ' "$1"
        "$build/bin/rankstress" "$2" "$tmp/list$w" "$w" "$rounds"
    done
}

if [ -n "${BEFORE:-}" ]; then
    git -C "$here" worktree add --detach "$tmp/old" "$BEFORE" >/dev/null 2>&1
    cmake -S "$tmp/old" -B "$tmp/oldbuild" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$tmp/oldbuild" -j"$jobs" --target ranking >/dev/null
    c++ -std=c++20 -O2 -fPIC -I"$tmp/old/ranking" -I"$tmp/old/common" -I"$here/tests" \
        "$here/bench/rankcommit.cpp" "$tmp/oldbuild/ranking/libranking.a" "$tmp/oldbuild/common/libcommon.a" \
        $(pkg-config --cflags --libs Qt6Core) -o "$tmp/rankcommit-before"
    run "before ($BEFORE)" "$tmp/rankcommit-before"
fi
run "now" "$build/bin/rankcommit"
