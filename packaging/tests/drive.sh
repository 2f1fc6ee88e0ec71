# Drives the game as a player would, with real X events on an Xvfb of its own.
# Sourced by the end-to-end tests, which call e2e_begin first.
#
# Positions come from the window layouts: twips / 15 = pixels inside a
# window's client area. The main window's client area lies below its menu
# bar; the menu bar's height is what the window has beyond the client area.

mainclient=(580 401)    # Form1, 8700 x 6015 twips
startbtn=(260 340)      # Command1 "スタート": (2880, 4680) 2055 x 855
quitbtn=(520 372)       # Command5 "終了": (7080, 5280) 1455 x 615
# kotae(0), kotae(1) and kotae(4), the visible answers: Frame1 at (2880, 2160)
# plus (360, 600), (3000, 600) and (1200, 1800), 2415 / 4215 x 495
answers=("296 200" "472 200" "412 280")
backbtn=(240 396)       # Form3 Command1 "戻る": (3240, 5760) 732 x 372
namebox=(148 397)       # Form3 Text1, #8080FF: (1320, 5760) 1815 x 405
rankground=(3 3)        # Form3's own background, #80FF80, left of Label1
helpbtn=(536 328)       # Form1 helpyo "説明": (7560, 4680) 975 x 495
helpback=(348 418)      # Form2 Command1 "戻る": (4680, 6000) 1095 x 540
scorebtn=(96 352)       # Form1 tokutenyo "得点": (120, 4680) 2655 x 1215
resetbtn=(240 20)       # Form3 Command2 "初期化": (3240, 120) 732 x 372
xcell=(212 28 60 40)    # inside Form1 mondai(0), blue: (3120, 360) 1095 x 735

maintitle='^１年ソミルタ1（Pelno\)$'
ranktitle='^ソミルタ\(Pelno\)$'
helptitle='^１年ソミルタ1\(Pelno\)$'
startnotice='^スタート$'
restartnotice='^再スタート$'

e2e_fail() { echo "FAIL: $*" >&2; exit 1; }

# e2e_until SECONDS COMMAND...: runs COMMAND until it succeeds, for at most SECONDS.
e2e_until() {
  local limit=$1; shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}

# Starts Xvfb on a free display (it picks the number itself) and exports DISPLAY.
e2e_startx() {
  : >"$E2E_TMP/display"
  Xvfb -displayfd 5 -nolisten tcp -screen 0 1024x768x24 -dpi 96 5>"$E2E_TMP/display" \
    >"$E2E_TMP/xvfb.log" 2>&1 &
  e2e_xvfb=$!
  e2e_until 15 grep -q '^[0-9]' "$E2E_TMP/display" || { cat "$E2E_TMP/xvfb.log"; e2e_fail "Xvfb did not start"; }
  DISPLAY=:$(head -1 "$E2E_TMP/display")
  export DISPLAY
  echo "Xvfb on $DISPLAY"
}

# Makes the scratch directory E2E_TMP and sees to it that, however the
# script ends (a failed check, a command failing under set -e, a TERM or an
# interrupt), the game and the X server it started are ended and
# the directory is removed.
e2e_begin() {
  E2E_TMP=$(mktemp -d)
  trap e2e_cleanup EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# A writable copy of the game: PROGRAM copied to $E2E_TMP/prog/tovak, with
# the scratch folder as its home.
e2e_copygame() {
  mkdir "$E2E_TMP/prog"
  cp "$1" "$E2E_TMP/prog/tovak"
  export HOME=$E2E_TMP ASAN_OPTIONS=detect_leaks=0
}

# Whether process $1 still runs (a zombie waiting to be reaped does not).
e2e_running() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "${state:0:1}" != Z ]
}

# Ends process $1, started by this script, and reaps it: SIGTERM, then after
# 5 s SIGKILL. Its exit status (143 after SIGTERM) is of no interest here.
e2e_stop() {
  local pid=$1 n=0
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  while e2e_running "$pid" && [ $n -lt 50 ]; do
    sleep 0.1
    n=$((n + 1))
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# The EXIT trap: the game if it still runs and what it forked, then the X
# server, then the scratch directory. Runs without set -e, and keeps the script's status.
e2e_cleanup() {
  local rc=$?
  set +e
  # What the game forked goes with it: a child that hung before its exec
  # would otherwise outlive the run, spinning, and slow every test after.
  local kids= kid
  [ -z "${e2e_pid:-}" ] || kids=$(pgrep -P "$e2e_pid" 2>/dev/null)
  e2e_stop "${e2e_pid:-}"
  e2e_pid=
  for kid in $kids; do kill -KILL "$kid" 2>/dev/null; done
  e2e_stop "${e2e_xvfb:-}"
  e2e_xvfb=
  [ -z "${E2E_TMP:-}" ] || rm -rf "$E2E_TMP"
  return $rc
}

# Starts the game: e2e_launch COMMAND... Wrappers in COMMAND (setpriv, env)
# must exec the program, so that $! is the game's own pid.
e2e_launch() {
  "$@" >"$E2E_TMP/game.log" 2>&1 &
  e2e_pid=$!
}

# The visible window of the game whose title matches $1; e2e_waitwin waits
# for it up to $2 seconds (default 15).
e2e_findwin() {
  xdotool search --all --onlyvisible --pid "$e2e_pid" --name "$1" 2>/dev/null | head -1
}
e2e_haswin() { [ -n "$(e2e_findwin "$1")" ]; }
e2e_nowin() { [ -z "$(e2e_findwin "$1")" ]; }
e2e_waitwin() {
  e2e_until "${2:-15}" e2e_haswin "$1" || return 1
  e2e_findwin "$1"
}

e2e_ended() { ! kill -0 "$e2e_pid" 2>/dev/null; }
e2e_alive() {
  kill -0 "$e2e_pid" 2>/dev/null || { cat "$E2E_TMP/game.log"; e2e_fail "the game has ended unexpectedly"; }
}

# Clicks at a point of the main window's client area.
e2e_clickmain() {
  local win=$1 x=$2 y=$3 w h
  eval "$(xdotool getwindowgeometry --shell "$win" | grep -E '^(WIDTH|HEIGHT)=')"
  w=$WIDTH h=$HEIGHT
  # Scaled windows (a screen of another resolution) keep their proportions.
  x=$((x * w / mainclient[0]))
  y=$((h - (mainclient[1] - y) * w / mainclient[0]))
  xdotool mousemove --window "$win" "$x" "$y" click 1
}

e2e_click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# Whether the first cell of the x row shows a number: its white digits on the
# blue cell raise the red of the part looked at (x y width height, client area).
e2e_xshown() {
  local x=${xcell[0]} y=${xcell[1]} h red
  h=$(xdotool getwindowgeometry --shell "$e2e_main" | sed -n 's/^HEIGHT=//p')
  y=$((y + h - mainclient[1]))
  red=$(import -window "$e2e_main" -crop "${xcell[2]}x${xcell[3]}+$x+$y" +repage -format '%[fx:int(1000*mean.r)]' info:- 2>/dev/null)
  [ "${red:-0}" -gt 20 ]
}

# Colour of the pixel (x, y) of window $1, as RRGGBB.
e2e_pixel() {
  import -window "$1" -crop "1x1+$2+$3" -depth 8 -format '%[hex:p{0,0}]' info:- 2>/dev/null
}
e2e_painted() { [ "$(e2e_pixel "$1" "$2" "$3")" = "$4" ]; }

# Centres of the runs of ink along the width of image $1 (cropped to $2,
# "WxH+X+Y"; with $3 = rows, along its height), runs apart by more than $4 px.
e2e_inkruns() {
  local file=$1 crop=$2 along=${3:-columns} gap=${4:-8} turn=()
  [ "$along" = rows ] && turn=(-transpose)
  convert "$file" -crop "$crop" +repage "${turn[@]}" -colorspace gray -negate -threshold 40% \
    -scale 'x1!' -depth 8 txt:- |
    awk -F'[,:( ]+' -v gap="$gap" 'NR > 1 { ink = $3 > 0
      if (ink) { if (!on) start = $1; last = $1; on = 1; blank = 0 }
      else if (on && ++blank > gap) { print int((start + last) / 2); on = 0 } }
      END { if (on) print int((start + last) / 2) }'
}

# Pixels of image $1 within $2 ("WxH+X+Y") that differ from colour $3 (#RRGGBB).
e2e_inked() {
  convert "$1" -crop "$2" +repage -fuzz 15% -fill black -opaque "$3" -fill white +opaque black \
    -format '%[fx:int(mean*w*h+0.5)]' info:-
}

# Keys go to the focused window, as from a keyboard.
e2e_keys() {
  local win=$1; shift
  xdotool windowfocus --sync "$win"
  xdotool "$@"
}

# Dismisses, with Enter, the notice whose title matches $1.
e2e_dismiss() {
  local id
  id=$(e2e_waitwin "$1" 10) || e2e_fail "no notice titled $1"
  e2e_keys "$id" key Return
  e2e_until 5 e2e_nowin "$1" || e2e_fail "the notice $1 did not close on Enter"
}

# Starts the game and waits for its main window and the start notice.
e2e_open() {
  e2e_launch "$@"
  e2e_main=$(e2e_waitwin "$maintitle" 30) || { cat "$E2E_TMP/game.log"; e2e_fail "the main window did not appear"; }
  e2e_dismiss "$startnotice"
}

# One game: Start, five random answers, then in the ranking window the name
# $1 typed key by key and Enter. A game that scores 0 offers no name box
# (told by the box's colour on screen), and "戻る" closes the window;
# e2e_asked says whether a name was asked for. Shots of
# the main window in mid-game, of the ranking window and of the whole screen
# go to $2 when given.
e2e_playgame() {
  local name=$1 shots=${2:-} q a rank
  e2e_asked=1
  e2e_clickmain "$e2e_main" "${startbtn[@]}"
  for q in 1 2 3 4 5; do
    e2e_alive
    if [ "$q" = 3 ] && [ -n "$shots" ]; then
      # Let the first two answers be drawn before the shot.
      sleep 0.3
      import -window "$e2e_main" "$shots/main.png"
    fi
    a=${answers[RANDOM % 3]}
    # shellcheck disable=SC2086
    e2e_clickmain "$e2e_main" $a
  done
  rank=$(e2e_waitwin "$ranktitle" 15) || e2e_fail "the ranking window did not open after the fifth answer"
  e2e_checkicon "$rank"
  e2e_until 10 e2e_painted "$rank" "${rankground[@]}" 80FF80 || e2e_fail "the ranking window was not drawn"
  if e2e_painted "$rank" "${namebox[@]}" 8080FF; then
    e2e_keys "$rank" type --delay 30 "$name"
    if [ -n "$shots" ]; then
      import -window "$rank" "$shots/ranking.png"
      import -window root "$shots/screen.png"
    fi
    e2e_keys "$rank" key Return
  else
    e2e_asked=0
    e2e_click "$rank" "${backbtn[@]}"
  fi
  e2e_until 10 e2e_nowin "$ranktitle" || e2e_fail "the ranking window did not close"
  # A game ended by an answer: the start notice (the main window is active
  # again), then the restart notice; the program keeps them in that order.
  e2e_dismiss "$startnotice"
  e2e_dismiss "$restartnotice"
}

# Checks that window $1 carries the project's icon: the 48 px image, whose
# pixel (24, 3) lies in its opaque green border (#008000, ARGB 0xff008000).
e2e_checkicon() {
  local values
  values=$(xprop -notype -id "$1" 32c _NET_WM_ICON | sed 's/^_NET_WM_ICON = //')
  awk -F', ' -v want=$((0xff008000)) '$1 == 48 && $2 == 48 && $(3 + 3 * 48 + 24) == want { ok = 1 }
    END { exit !ok }' <<<"$values" || e2e_fail "window $1 ($(xdotool getwindowname "$1")) lacks the application icon"
}

# Opens the help window with "説明", checks its icon and leaves it with "戻る",
# which brings the main window back with its start notice.
e2e_help() {
  local help
  e2e_clickmain "$e2e_main" "${helpbtn[@]}"
  help=$(e2e_waitwin "$helptitle" 10) || e2e_fail "the help window did not open"
  e2e_checkicon "$help"
  e2e_click "$help" "${helpback[@]}"
  e2e_until 5 e2e_nowin "$helptitle" || e2e_fail "the help window did not close on 戻る"
  e2e_dismiss "$startnotice"
}

# Byte offset of the 10-byte name field holding $2 in ranking file $1, or nothing.
e2e_nameat() {
  local field
  field=$(printf '%-10s' "$2")
  grep -obaF -- "$field" "$1" 2>/dev/null | head -1 | cut -d: -f1
}

# Plays games until the name is stored in the ranking file: random answers can
# score 0, and a score of 0 is never placed, so one game is not always enough.
# With about a one-in-three chance per answer, ten games all scoring 0 are
# practically impossible.
e2e_playuntilstored() {
  local file=$1 name=$2 shots=${3:-} game
  for game in 1 2 3 4 5 6 7 8 9 10; do
    e2e_playgame "$name" "$shots"
    if [ "$e2e_asked" = 1 ]; then
      [ -n "$(e2e_nameat "$file" "$name")" ] || e2e_fail "game $game asked for a name, but $file does not hold $name"
      echo "game $game placed $name"
      return 0
    fi
    echo "game $game scored nothing to place"
  done
  e2e_fail "no game of 10 placed a score"
}

# Checks a saved ranking file: 75 records of 12 bytes, the name $2 in one of
# the five places of the first range, with a score of 1 to 50.
e2e_checkfile() {
  local file=$1 name=$2 off score
  [ -f "$file" ] || e2e_fail "no ranking file at $file"
  [ "$(stat -c %s "$file")" = 900 ] || e2e_fail "$file is $(stat -c %s "$file") bytes, not 900"
  off=$(e2e_nameat "$file" "$name")
  [ -n "$off" ] || e2e_fail "$file does not hold the name $name"
  [ $((off % 12)) = 0 ] && [ "$off" -lt 60 ] || e2e_fail "$name at byte $off is not a name field of the first range"
  score=$(od -An -td2 -j $((off + 10)) -N2 "$file" | tr -d ' ')
  [ "$score" -ge 1 ] && [ "$score" -le 50 ] || e2e_fail "$name has the score $score"
  echo "$file: 900 bytes, $name in place $((off / 12 + 1)) with $score points"
}

# Quits with the "終了" button and checks the program ended cleanly.
e2e_quit() {
  local rc=0
  e2e_clickmain "$e2e_main" "${quitbtn[@]}"
  e2e_until 10 e2e_ended || e2e_fail "the game did not end on 終了"
  wait "$e2e_pid" || rc=$?
  e2e_pid=
  [ "$rc" = 0 ] || { cat "$E2E_TMP/game.log"; e2e_fail "the game ended with status $rc"; }
}
