#!/usr/bin/env bash
# bench/run.sh   install what is missing, build the game and the benchmarks in
#                Release in build-bench/, run every benchmark on a private Xvfb
#                and write docs/performance.md
#
# ROUNDS (16) start-up rounds after the warm-up; QUESTIONS (10) countdowns per
# phase; GAMES (4) games of the time-out on the screen; JOBS (all cores) build jobs. Takes about 10 minutes, most of it the
# countdowns (22 s each, idle and then under load). Ends with the shared
# rankings' run (bench/rankstress.sh), RANKROUNDS (100) rounds of each of its
# configurations. STARTONLY=1: only the start-up rounds, printed, nothing
# written; GAME=PATH: that build of the game instead of this one's.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

rounds=${ROUNDS:-16}
warmup=2
questions=${QUESTIONS:-10}
jobs=${JOBS:-$(nproc)}
build=build-bench
bin=$build/bin
out=docs/performance.md

# The game's own packages (as setup.sh), then the X server, the tools that
# click, look up windows and take screenshots, and the X libraries the
# launcher is built on; a session bus, as a desktop has.
packages=(build-essential cmake pkg-config qt6-base-dev libgl-dev qt6-translations-l10n fonts-ipafont-gothic
          libcanberra-dev libglib2.0-dev sound-theme-freedesktop libfontconfig-dev
          libxcb1-dev xvfb xauth xdotool x11-utils imagemagick libxcb-damage0-dev libxcb-xtest0-dev dbus-daemon)
scripts/install-missing.sh "${packages[@]}"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOVAK_TESTS=OFF -DTOVAK_BENCH=ON -DTOVAK_STARTORDER=ON
cmake --build "$build" -j "$jobs"

tmp=$(mktemp -d)
xvfb=
bus=
kept=
keptfloor=
cleanup() {
  [ -z "$bus" ] || kill "$bus" 2>/dev/null || true
  [ -z "$kept" ] || kill -9 "$kept" 2>/dev/null || true
  [ -z "$keptfloor" ] || kill -9 "$keptfloor" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

. bench/xsession.sh

# The ranking file goes next to the program: run a copy of it, so that the
# build's own list is left alone.
mkdir "$tmp/game"
cp "${GAME:-$bin/tovak}" "$tmp/game/tovak"
game=$tmp/game/tovak
# A list of the start's functions made before the start changed shows here:
# fewer of them in the program, or fewer placed together.
bench/startorder.sh check "$game"
floor=$bin/floor
labelfloor=$bin/labelfloor
designfloor=$bin/designfloor
launch=$bin/launch

field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p"; }

# ---- start-up: game and the three floors interleaved, after a warm-up -----
echo "start-up: $warmup warm-up and $rounds measured rounds"
: >"$tmp/startup"
for i in $(seq $((warmup + rounds))); do
  for prog in game designfloor floor labelfloor; do
    case $prog in
      game) path=$game ;; designfloor) path=$designfloor ;; floor) path=$floor ;; labelfloor) path=$labelfloor ;;
    esac
    line=$("$launch" -o "$tmp/$prog.log" -- "$path")
    [ "$i" -le $warmup ] || echo "$prog round=$((i - warmup)) $line" >>"$tmp/startup"
  done
done

median() { sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1], v[NR] }'; }
# median min max of column $2 for program $1
stats() { awk -v p="$1" '$1 == p' "$tmp/startup" | field "$2" | median; }
# median min max over the rounds of program $1's column $3 divided by program $2's of the same round
ratios() {
  awk -v a="$1" -v b="$2" -v c="$3=" '
    { for (i = 2; i <= NF; ++i) { if ($i ~ /^round=/) r = substr($i, 7); if (index($i, c) == 1) v = substr($i, length(c) + 1) }
      x[$1, r] = v; n = r > n ? r : n }
    END { for (r = 1; r <= n; ++r) if (x[b, r] > 0) printf "%.4f\n", x[a, r] / x[b, r] }' "$tmp/startup" | median
}
for m in mapped_ms painted_ms hwm_kb cpu_mapped_ms cpu_painted_ms; do
  for p in game designfloor floor labelfloor; do read -r "${p}_${m}" "${p}_${m}_min" "${p}_${m}_max" < <(stats $p $m); done
  read -r "rd_${m}" "rd_${m}_min" "rd_${m}_max" < <(ratios game designfloor $m)
  read -r "rdf_${m}" "rdf_${m}_min" "rdf_${m}_max" < <(ratios designfloor floor $m)
  read -r "rf_${m}" "rf_${m}_min" "rf_${m}_max" < <(ratios game floor $m)
  read -r "rl_${m}" "rl_${m}_min" "rl_${m}_max" < <(ratios game labelfloor $m)
done
# The verdict comes from the unrounded ratio: 1.503 is over 1.5.
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "met" : "**missed**") }'; }
# "median ms (min–max)" of program $1's column $2
cell() { local v="${1}_${2}"; local lo="${v}_min" hi="${v}_max"; echo "${!v} ${3} (${!lo}–${!hi})"; }
# "ratio (min–max)" of ratio variable $1
rcell() { local lo="${1}_min" hi="${1}_max"; printf '%.3f (%.3f–%.3f)' "${!1}" "${!lo}" "${!hi}"; }
# The game against the design floor, which shows what its first frame shows,
# beside the empty window and the one-label window. Mapping is no goal: a
# window mapped later can still be painted sooner.
startuptable() {
  echo "| measure | game median (min–max) | design floor | one-label window | empty window | game ÷ design floor, median of rounds (min–max) | target | result | game ÷ one-label window | game ÷ empty window | design floor ÷ empty window |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|"
  row() { # measure column unit target
    local r="rd_$2" t=
    [ -z "$4" ] || t=$(verdict "${!r}" "$4")
    echo "| $1 | $(cell game "$2" "$3") | $(cell designfloor "$2" "$3") | $(cell labelfloor "$2" "$3") | $(cell floor "$2" "$3") | $(rcell "rd_$2") | ${4:+≤ $4} | $t | $(rcell "rl_$2") | $(rcell "rf_$2") | $(rcell "rdf_$2") |"
  }
  row "start to mapped" mapped_ms ms ""
  row "start to painted" painted_ms ms 1.05
  row "peak memory (VmHWM)" hwm_kb kB 1.03
  row "CPU time to mapped (what a busy machine does not inflate)" cpu_mapped_ms ms ""
  row "CPU time to painted" cpu_painted_ms ms ""
}
if [ -n "${STARTONLY:-}" ]; then
  startuptable
  cat "$tmp/startup"
  exit 0
fi

# ---- idle cost -------------------------------------------------------------
# Per thread: id, name (spaces as _), CPU ticks (utime + stime), voluntary
# and involuntary context switches. A voluntary switch is the thread going to
# sleep, so each one stands for one wake-up.
threads() {
  local t
  for t in /proc/"$1"/task/*; do
    echo "${t##*/} $(tr ' ' _ <"$t/comm") $(sed 's/.*) //' "$t/stat" | awk '{ print $12 + $13 }')" \
         "$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$t/status")" \
         "$(awk '/^nonvoluntary_ctxt_switches/ { print $2 }' "$t/status")"
  done | sort
}
# pid seconds -> cpu ticks, voluntary, involuntary and threads summed over
# the process, then name=wake-ups for each thread (a thread that came and went
# in between is not counted)
measure() {
  threads "$1" >"$tmp/before"
  sleep "$2"
  threads "$1" >"$tmp/after"
  # join: id, name, ticks, voluntary, involuntary before, then the same after
  join "$tmp/before" "$tmp/after" | awk -v n="$(wc -l <"$tmp/after")" -v pid="$1" '
    { c += $7 - $3; v += $8 - $4; i += $9 - $5; w = w " " ($1 == pid ? "main:" : "") $2 "=" ($8 - $4) }
    END { print c, v, i, n w }'
}
restthreads() { threads "$1" | awk '{ printf "%s%s", (NR > 1 ? " " : ""), $2 } END { print "" }'; }

echo "idle cost: 20 s without a question, 20 s with one; threads 32 s at rest and 30 s after the first bell"
# The design floor waits beside the game, for the threads a program that
# shows the same first frame keeps.
line=$("$launch" -k -o "$tmp/floor-rest.log" -- "$designfloor")
keptfloor=$(echo "$line" | field pid)
# The bell rings at the first question's time-out: with a sound output, as
# on a pupil's computer (ALSA's default output a file, as for the first ring).
mkdir "$tmp/idlesound"
echo "pcm.!default { type file slave.pcm \"null\" file \"$tmp/idlesound/played.raw\" format \"raw\" }" >"$tmp/idlesound/.asoundrc"
line=$(HOME=$tmp/idlesound CANBERRA_DRIVER=alsa "$launch" -k -o "$tmp/idle.log" -- "$game")
kept=$(echo "$line" | field pid)
win=$(echo "$line" | field window)
# The start notice opens with the window: dismiss it before measuring (the
# game's, not the design floor's beside it).
box=$(xdotool search --sync --all --onlyvisible --pid "$kept" --name '^スタート$' | head -n 1)
xdotool windowfocus --sync "$box"
xdotool key Return
sleep 2
read -r idlecpu idlevol idleinvol idlethreads idlesplit < <(measure "$kept" 20)
# Qt's raster engine leaves the pool threads of its first paint idle for 30 s
# before they end: the threads at rest are counted once that has passed.
sleep 10
restgame=$(restthreads "$kept")
restfloor=$(restthreads "$keptfloor")
restgamen=$(wc -w <<<"$restgame"); restfloorn=$(wc -w <<<"$restfloor")

# The Start button at (2880, 4680) twips, 2055 x 855, in the client area
# below the menu bar: click its middle. The client area is 6015 twips high.
height=$(xwininfo -id "$win" | awk '/Height:/ { print $2 }')
menubar=$((height - 6015 / 15))
before=$(import -window "$win" rgb:- | md5sum)
xdotool mousemove --window "$win" $(((2880 + 2055 / 2) / 15)) $((menubar + (4680 + 855 / 2) / 15)) click 1
sleep 0.5
read -r opencpu openvol openinvol openthreads opensplit < <(measure "$kept" 20)
# The table and the points on screen tell that a question did open.
after=$(import -window "$win" rgb:- | md5sum)
opened=yes; [ "$before" != "$after" ] || opened=no
# Ticks come at 2, 4, ... 20 s after the click: ten of them fall in 0.5 .. 20.5 s.
opensticks=10
# The first question times out, and the bell rings, 22 s after the click;
# its threads are counted 30 s after that (the second question's ring came
# 8 s before).
sleep 31.5
bellgame=$(restthreads "$kept")
bellfloor=$(restthreads "$keptfloor")
rang=yes; [ -s "$tmp/idlesound/played.raw" ] || rang=no
kill -9 "$kept"; kept=
kill -9 "$keptfloor"; keptfloor=
bellgamen=$(wc -w <<<"$bellgame"); bellfloorn=$(wc -w <<<"$bellfloor")
# Wake-ups of the main thread and of all the others together.
openmain=$(awk '{ for (i = 1; i <= NF; ++i) if ($i ~ /^main:/) { split($i, a, "="); print a[2] } }' <<<"$opensplit")
openothers=$(awk '{ s = 0; for (i = 1; i <= NF; ++i) if ($i !~ /^main:/) { split($i, a, "="); s += a[2] } print s }' <<<"$opensplit")

# ---- the first ring --------------------------------------------------------
# The bell opens libcanberra at its first ring. ALSA's default output is a
# file here, so that the time to the first samples of the sound can be seen;
# libcanberra is held to its ALSA driver for the same reason. Then the same
# without any sound output, where the bell falls back to the X server's.
rings=${RINGS:-5}
echo "first ring: $rings runs with a sound output, $rings without"
mkdir "$tmp/alsa" "$tmp/nosound"
echo "pcm.!default { type file slave.pcm \"null\" file \"$tmp/alsa/played.raw\" format \"raw\" }" >"$tmp/alsa/.asoundrc"
echo 'pcm.!default { type hw card 99 }' >"$tmp/nosound/.asoundrc"
: >"$tmp/rings"
for i in $(seq "$rings"); do
  HOME=$tmp/alsa CANBERRA_DRIVER=alsa "$bin/firstring" "$tmp/alsa/played.raw" 2>/dev/null | sed 's/^/sound /' >>"$tmp/rings"
  HOME=$tmp/nosound CANBERRA_DRIVER=alsa "$bin/firstring" 2>/dev/null | sed 's/^/nosound /' >>"$tmp/rings"
done
# median and max of column $3 for the lines of kind $1 and ring $2
ringstats() {
  awk -v k="$1" -v r="ring=$2" '$1 == k && $2 == r' "$tmp/rings" | field "$3" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) { print "- -"; exit } m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[NR] }'
}
read -r firstsound firstsoundmax < <(ringstats sound 1 sound_ms)
read -r firstcall firstcallmax < <(ringstats sound 1 call_ms)
read -r latersound latersoundmax < <(ringstats sound 2 sound_ms)
read -r fallcall fallcallmax < <(ringstats nosound 1 call_ms)
# " main:tovak=11 QXcbEventQueue=0" -> "tovak (main thread) 11, QXcbEventQueue 0"
bythread() { sed 's/^ //; s/ /, /g; s/=/ /g; s/main:\([^ ]*\)/\1 (main thread)/' <<<"$1"; }
ringverdict() { awk -v m="$1" 'BEGIN { print (m != "-" && m >= 0 && m <= 30 ? "met" : "**missed**") }'; }

# ---- countdown -------------------------------------------------------------
echo "countdown: $questions questions idle, then $questions with two cores busy (about $((questions * 44 / 60 + 1)) minutes)"
set +e
"$bin/countdown" "$questions" 0 >"$tmp/countdown.idle"
"$bin/countdown" "$questions" 2 >"$tmp/countdown.loaded"
set -e
# The summary line of a run: min, median, max, early, late; dashes when the
# run broke off before it.
summary() {
  local l
  l=$(grep ' questions=' "$1" | tail -n 1)
  [ -n "$l" ] || l="- questions=0 min_ms=- median_ms=- max_ms=- early=- late=-"
  echo "$l" | tr '=' ' ' | awk '{ print $5, $7, $9, $11, $13 }'
}
read -r imin imed imax iearly ilate < <(summary "$tmp/countdown.idle")
read -r lmin lmed lmax learly llate < <(summary "$tmp/countdown.loaded")
cdverdict() { [ "$1" = 0 ] && [ "$2" = 0 ] && echo met || echo "**missed**"; }

# ---- the time-out on the screen --------------------------------------------
# GAMES fresh games, a process each, so that the first question of every one
# rings the bell for the first time (libcanberra writing to a file, as for the
# first ring); four at a time side by side, each in its own quarter of the
# screen, started 0.7 s apart so that their ticks fall at other moments.
# `timeout` times the X server's damage events on the window against 22 s
# after each opening.
games=${GAMES:-4}
echo "time-out on the screen: $games games, four side by side (about $(((games + 3) / 4 * 2)) minutes)"
pids=()
for i in $(seq "$games"); do
  mkdir "$tmp/timeout$i"
  echo "pcm.!default { type file slave.pcm \"null\" file \"$tmp/timeout$i/played.raw\" format \"raw\" }" >"$tmp/timeout$i/.asoundrc"
  HOME=$tmp/timeout$i CANBERRA_DRIVER=alsa "$bin/timeout" 1 1 $(((i - 1) % 4)) >"$tmp/timeout$i.out" 2>/dev/null &
  pids+=($!)
  sleep 0.7
  if [ $((i % 4)) = 0 ]; then wait "${pids[@]}" || true; pids=(); fi
done
[ ${#pids[@]} = 0 ] || wait "${pids[@]}" || true
cat "$tmp"/timeout*.out | grep '^game=' >"$tmp/timeouts" || true
# min median max of column $2 over the questions $1 (a regular expression)
tostats() {
  grep -E "question=($1) " "$tmp/timeouts" | field "$2" | grep -v '^-$' | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) { print "0 - - -"; exit } m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print NR, m, v[1], v[NR] }'
}
read -r t1n t1med t1min t1max < <(tostats 1 mark_ms)
read -r tmidn tmidmed tmidmin tmidmax < <(tostats '2|3|4' mark_ms)
read -r t5n t5med t5min t5max < <(tostats 5 mark_ms)
read -r tpn tpmed tpmin tpmax < <(tostats '1|2|3|4' points_ms)
toverdict() { awk -v n="$1" -v m="$2" 'BEGIN { print (n > 0 && m != "-" && m <= 5 ? "met" : "**missed**") }'; }

# ---- a click on an answer to the next table ---------------------------------
# `clickpaint` answers CLICKS questions with a click through the X server
# (XTest) and times each to the last damage over the table's cells (the
# bell writing to a file, as above).
clicks=${CLICKS:-100}
echo "click to paint: $clicks answered questions (about $((clicks * 5 / 12 / 60 + 1)) minutes)"
mkdir "$tmp/click"
echo "pcm.!default { type file slave.pcm \"null\" file \"$tmp/click/played.raw\" format \"raw\" }" >"$tmp/click/.asoundrc"
HOME=$tmp/click CANBERRA_DRIVER=alsa "$bin/clickpaint" "$clicks" >"$tmp/clickpaint" 2>/dev/null || true
clickline=$(grep '^clicks=' "$tmp/clickpaint" || echo "clicks=0 timed=0 median_ms=- p99_ms=- max_ms=- missing=- lost=- same=-")
for f in timed median_ms p99_ms max_ms missing lost same; do
  printf -v "click_$f" '%s' "$(field "$f" <<<"$clickline")"
done

# ---- report ----------------------------------------------------------------
# The sections after the tables are kept: the shared rankings' figures, which
# bench/rankstress.sh writes (run at the end of this script), and the notes.
notes=
if [ -f "$out" ]; then
  if grep -q '^## Shared rankings under contention' "$out"; then
    notes=$(sed -n '/^## Shared rankings under contention/,$p' "$out")
  else
    notes=$(sed -n '/^## Where the time goes/,$p' "$out")
  fi
fi
load=$(cut -d' ' -f1-3 /proc/loadavg)
bt='`'
{
  echo "# Performance"
  echo
  echo "Measured by \`bench/run.sh\` (see \`bench/README.md\`) on $(date -u '+%Y-%m-%d %H:%M UTC'),"
  echo "$(nproc) cores, load average before the countdowns $load; Qt $(qmake6 -query QT_VERSION 2>/dev/null || echo 6),"
  echo "Xvfb, Release build. Start-up: $rounds rounds after $warmup warm-up rounds, the game, the design floor"
  echo "(\`designfloor\`: what the main window's first frame shows, and the start notice), the empty window"
  echo "(\`floor\`) and the one-label window (\`labelfloor\`) interleaved; a ratio is the median of the rounds' ratios."
  echo
  startuptable
  echo
  echo "| idle cost over 20 s | CPU time | wake-ups (voluntary switches) | involuntary switches | threads | target | result |"
  echo "|---|---|---|---|---|---|---|"
  echo "| no question open | $((idlecpu * 10)) ms | $idlevol | $idleinvol | $idlethreads | 0 CPU, 0 switches | $([ "$idlecpu" = 0 ] && [ "$idlevol" = 0 ] && [ "$idleinvol" = 0 ] && echo met || echo "**missed**") |"
  if [ $opened = yes ]; then
    echo "| a question open ($opensticks ticks) | $((opencpu * 10)) ms | $openvol: main thread $openmain, the others $openothers | $openinvol | $openthreads | main ≤ $((opensticks + 1)), others 0 | $([ "$openmain" -le $((opensticks + 1)) ] && [ "$openothers" = 0 ] && echo met || echo "**missed**") |"
  else
    echo "| a question open | the click on スタート opened no question: not measured | | | | main ≤ $((opensticks + 1)), others 0 | **missed** |"
  fi
  echo
  echo "Wake-ups by thread, no question open: $(bythread "$idlesplit")."
  echo
  echo "Wake-ups by thread, a question open: $(bythread "$opensplit")."
  echo
  echo "| threads at rest | count | threads | target | result |"
  echo "|---|---|---|---|---|"
  echo "| game, 32 s after the first paint | $restgamen | $restgame | no more than the design floor | $([ "$restgamen" -le "$restfloorn" ] && echo met || echo "**missed**") |"
  echo "| design floor, the same moment | $restfloorn | $restfloor | | |"
  echo "| game, 30 s after the first bell (sound played: $rang) | $bellgamen | $bellgame | no more than the design floor | $([ "$bellgamen" -le "$bellfloorn" ] && [ $rang = yes ] && echo met || echo "**missed**") |"
  echo "| design floor, the same moment | $bellfloorn | $bellfloor | | |"
  echo
  echo "| the bell's first ring | median | max | target | result |"
  echo "|---|---|---|---|---|"
  echo "| first ring, to the first samples of its sound | $firstsound ms | $firstsoundmax ms | ≤ 30 ms | $(ringverdict "$firstsoundmax") |"
  echo "| first ring, on the game's thread (opens libcanberra) | $firstcall ms | $firstcallmax ms | | |"
  echo "| a later ring, to the first samples | $latersound ms | $latersoundmax ms | | |"
  echo "| first ring without a sound output (the X server's bell) | $fallcall ms | $fallcallmax ms | ≤ 30 ms | $(ringverdict "$fallcallmax") |"
  echo
  echo "| countdown, opening to time-out | questions | min | median | max | early | > 22 005 ms | result |"
  echo "|---|---|---|---|---|---|---|---|"
  echo "| idle | $questions | $imin ms | $imed ms | $imax ms | $iearly | $ilate | $(cdverdict "$iearly" "$ilate") |"
  echo "| two cores busy | $questions | $lmin ms | $lmed ms | $lmax ms | $learly | $llate | $(cdverdict "$learly" "$llate") |"
  echo
  echo "| the time-out on the screen, after 22 s | questions | median | min | max | target | result |"
  echo "|---|---|---|---|---|---|---|"
  echo "| question 1 (the bell's first ring), its \"×\" | $t1n | $t1med ms | $t1min ms | $t1max ms | ≤ 5 ms | $(toverdict "$t1n" "$t1max") |"
  echo "| questions 2–4, their \"×\" | $tmidn | $tmidmed ms | $tmidmin ms | $tmidmax ms | ≤ 5 ms | $(toverdict "$tmidn" "$tmidmax") |"
  echo "| question 5 (the game's end), its \"×\" | $t5n | $t5med ms | $t5min ms | $t5max ms | ≤ 5 ms | $(toverdict "$t5n" "$t5max") |"
  echo "| questions 1–4, the next question's points | $tpn | $tpmed ms | $tpmin ms | $tpmax ms | ≤ 5 ms | $(toverdict "$tpn" "$tpmax") |"
  echo
  echo "| a click on an answer to the next table painted | clicks timed | median | 99th percentile | max | no table on the screen | clicks lost | same table again (not timed) |"
  echo "|---|---|---|---|---|---|---|---|"
  echo "| \`clickpaint\` | $click_timed | $click_median_ms ms | $click_p99_ms ms | $click_max_ms ms | $click_missing | $click_lost | $click_same |"
  echo
  echo "CPU time is counted in clock ticks of 10 ms; switches are summed over all threads. A thread"
  echo "that sleeps makes a voluntary switch, so these count wake-ups; involuntary switches are"
  echo "preemptions while running. With a question open the count starts 0.5 s after the click on"
  echo "スタート. The first ring is timed in a fresh process each run (${bt}firstring${bt}: the game's bell, libcanberra's ALSA driver,"
  echo "ALSA's output a file), from the call to the first samples written. The countdown is timed inside the process on the monotonic clock,"
  echo "from the moment a question starts \`Timer1\` to the arrival of the tick that marks it \"×\";"
  echo "target 22 000 ms, not earlier, at most 5 ms later. The time-out on the screen is timed by \`timeout\`"
  echo "($games fresh games, four side by side): the X server's first damage event over a question's mark label, and"
  echo "over the points label, against 22 s after the question's timer started. A click on an answer is timed by"
  echo "\`clickpaint\`: from the XTest press and release of the first answer button to the last damage over the"
  echo "table's cells within 100 ms (the fifth answer of a game, which ends it, is not timed, nor is a question"
  echo "whose table is the one before it again, which repaints no cell)."
  echo
  echo "Command:"
  echo
  echo "    bench/run.sh"
  echo
  echo "Raw figures of this run:"
  echo
  echo '```'
  cat "$tmp/startup"
  echo "idle: cpu_ticks=$idlecpu voluntary=$idlevol involuntary=$idleinvol threads=$idlethreads"
  echo "open: cpu_ticks=$opencpu voluntary=$openvol involuntary=$openinvol threads=$openthreads"
  echo "idle by thread:$idlesplit"
  echo "open by thread:$opensplit"
  echo "at rest: game $restgame; design floor $restfloor"
  echo "after the first bell: game $bellgame; design floor $bellfloor"
  cat "$tmp/rings"
  cat "$tmp/countdown.idle" "$tmp/countdown.loaded"
  cat "$tmp/timeouts"
  cat "$tmp/clickpaint"
  echo '```'
  if [ -n "$notes" ]; then
    echo
    echo "$notes"
  fi
} >"$out"
echo "wrote $out"

# ---- shared rankings -------------------------------------------------------
echo "shared rankings: 2, 4 and 8 games committing at once, on one computer and half on another"
ROUNDS=${RANKROUNDS:-100} JOBS=$jobs bench/rankstress.sh
