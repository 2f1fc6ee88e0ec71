# Games as processes on the lab's computers (bash, sourced after lab.sh).
#
#   game_start TAG N FILE RANGE SCORE NAME [MODE]
#       starts `rankwriter MODE FILE RANGE SCORE NAME` (MODE commit by
#       default; "--named commit" for a folder the teacher named) on
#       computer N; its output goes to $lab/games/TAG.out. It
#       loads the list at once and commits when released. With SLOWWRITES
#       or REFUSE set, under strace (see below).
#   game_loaded TAG...    waits until each has loaded (or ended)
#   game_release TAG...   lets them commit, all at the same moment
#   game_wait TAG...      waits until each has ended
#   game_done TAG         true when the game printed "done"
#   game_ms TAG           the commit's milliseconds
#   game_notices TAG      the notices the game showed, one a line
#   list_names FILE       the names in the ranges' five places, one a line,
#                         as the game reads them (run on the server: this
#                         machine's disk)
#   list_bytes FILE       the same, from the bytes of FILE alone
#
# WRITER names rankwriter. A game that has not ended LIMIT seconds (60)
# after it started is killed and its output says "hung".

game_start() {
    local tag=$1 n=$2 file=$3 range=$4 score=$5 name=$6 mode=${7:-commit}
    mkdir -p "$lab/games"
    local out=$lab/games/$tag
    rm -f "$out.out" "$out.go" "$out.rc"
    # SLOWWRITES=MS: every write the game makes waits MS milliseconds first,
    # which keeps a save in the middle of its writes long enough to cut its
    # link or stop its server there.
    local slow=()
    if [ -n "${SLOWWRITES:-}" ]; then
        local calls=write,pwrite64,writev,pwritev,pwritev2
        slow=(strace -f -qq -o /dev/null -e "trace=$calls" -e "inject=$calls:delay_enter=$((SLOWWRITES * 1000))")
    fi
    # REFUSE=CALLS:ERRNO[:PATH]: the first of the CALLS (on PATH, if given)
    # fails with ERRNO, as a client answers for a moment; with REFUSED=N, the
    # first N of them.
    if [ -n "${REFUSE:-}" ]; then
        local calls=${REFUSE%%:*} rest=${REFUSE#*:}
        local errno=${rest%%:*} on=()
        [ "$rest" = "$errno" ] || on=(-P "${rest#*:}")
        slow=(strace -f -qq -o /dev/null ${on[@]+"${on[@]}"} -e "trace=$calls" -e "inject=$calls:error=$errno:when=1..${REFUSED:-1}")
    fi
    (
        # The pupil's Enter: a line once the gate file exists (none when the
        # game ended before, or the lab is being taken down).
        (until [ -e "$out.go" ] || [ -e "$out.rc" ] || [ -e "$lab/stop" ]; do sleep 0.005; done
         [ -e "$out.go" ] && echo go) |
            {
                on "$n" timeout -s KILL "${LIMIT:-60}" ${slow[@]+"${slow[@]}"} "$WRITER" $mode "$file" "$range" "$score" "$name" \
                    >"$out.out" 2>"$out.err"
                rc=$?
                [ $rc -ne 137 ] || echo hung >>"$out.out"
                echo "$rc" >"$out.rc"
            }
    ) &
    echo $! >"$out.pid"
}

game_loaded() {
    local tag w
    for tag in "$@"; do
        w=0
        until grep -q '^loaded' "$lab/games/$tag.out" 2>/dev/null || [ -e "$lab/games/$tag.rc" ]; do
            sleep 0.01
            w=$((w + 1))
            [ $w -lt 6000 ] || { echo "game $tag did not load in 60 s" >&2; return 1; }
        done
    done
}

game_release() {
    local tag
    for tag in "$@"; do
        : >"$lab/games/$tag.go"
    done
}

game_wait() {
    local tag
    for tag in "$@"; do
        while [ ! -e "$lab/games/$tag.rc" ]; do sleep 0.01; done
        wait "$(cat "$lab/games/$tag.pid")" 2>/dev/null
    done
}

game_done() { grep -q '^done' "$lab/games/$1.out"; }
game_ms() { sed -n 's/^done \([0-9.]*\).*/\1/p' "$lab/games/$1.out"; }
game_notices() { sed -n 's/^notice //p' "$lab/games/$1.out"; }

# True when rankwriter reads a list the way the game does (a store that
# merges what lies beside the list); an earlier one knows no "read".
writer_reads() {
    "$WRITER" read /nonexistent/tovak.rnk >/dev/null 2>&1
    [ $? -ne 2 ]
}

list_names() {
    local file=$1
    if writer_reads; then
        # slot, score, name; slots 0 to 19 are the ranges' five places
        "$WRITER" read "$file" | awk '/^failed/ { print > "/dev/stderr"; next } $1 < 20 && $2 != 0 { print $3 }'
        return
    fi
    list_bytes "$file"
}

# The names in the list file's own bytes, as an earlier version reads them:
# the ranges' five places are records 1 to 20, each a 10-byte name and a
# 2-byte score.
list_bytes() {
    local file=$1
    [ -f "$file" ] || return 0
    local s
    for s in $(seq 0 19); do
        dd if="$file" bs=12 skip="$s" count=1 2>/dev/null | head -c 10 | tr -d '\0 '
        echo
    done | grep .
}

# One whole commit on computer N: load, Enter, wait for the end.
game_commit() {
    game_start "$@"
    game_loaded "$1" && game_release "$1" && game_wait "$1"
}

# Waits at most SECONDS for the game to show a notice or end; true when it
# did, with the seconds taken in $waited (tenths).
game_answers() {
    local tag=$1 limit=$(($2 * 100)) w=0
    until game_notices "$tag" | grep -q . || [ -e "$lab/games/$tag.rc" ]; do
        sleep 0.01
        w=$((w + 1))
        if [ $w -ge $limit ]; then
            waited=$(awk -v w=$w 'BEGIN { printf "%.1f", w / 100 }')
            return 1
        fi
    done
    waited=$(awk -v w=$w 'BEGIN { printf "%.1f", w / 100 }')
}

# Waits at most SECONDS for the game to show its list (or a notice, or to
# end); true when it did, with the seconds taken in $waited.
game_opens() {
    local tag=$1 limit=$(($2 * 100)) w=0
    until grep -qs '^loaded' "$lab/games/$tag.out" || game_notices "$tag" | grep -q . || [ -e "$lab/games/$tag.rc" ]; do
        sleep 0.01
        w=$((w + 1))
        [ $w -lt $limit ] || break
    done
    waited=$(awk -v w=$w 'BEGIN { printf "%.1f", w / 100 }')
    [ $w -lt $limit ]
}

# Waits until computer N has sent everything it had for the server (no
# bytes waiting in its sockets' send queues); false after 60 s.
sent_all() {
    local w=0
    until on "$1" ss -Htn dst 10.77.0.1 | awk '$3 != 0 { q = 1 } END { exit q }'; do
        sleep 0.1
        w=$((w + 1))
        [ $w -lt 600 ] || return 1
    done
}

# Waits until a file not in the listing BEFORE (made by `find DIR`) appears
# under DIR, polling; false after 20 s.
new_file() {
    local dir=$1 before=$2 w=0
    until find "$dir" -type f | grep -qvxF -f "$before"; do
        w=$((w + 1))
        [ $w -lt 4000 ] || return 1
        sleep 0.005
    done
}
