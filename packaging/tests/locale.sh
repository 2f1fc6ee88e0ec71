#!/usr/bin/env bash
# The game under every locale a new machine may have: LANG unset, C, C.UTF-8
# and ja_JP.UTF-8 (not even installed on a bare Debian), each run in an
# environment as empty as a fresh root shell's (env -i). In each the tools
# find the windows by their titles, WM_NAME holds the title as compound
# text (what an old window manager and xdotool read), and the main window,
# the start notice and the help window look the same to the pixel as under
# the first. --help and --version print without any display.
# usage: locale.sh PROGRAM VERSION
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if [ "${1:-}" = one ]; then
  # One locale, already inside env -i: locale.sh one PROGRAM SHOTS NAME
  program=$2 shots=$3 name=$4
  # shellcheck source=drive.sh
  . "$here/drive.sh"
  e2e_begin
  e2e_copygame "$program"
  # A shot of window $1 into $2 once two shots in a row agree, so that no
  # half-painted window is compared.
  shoot() {
    local i
    for i in $(seq 40); do
      import -window "$1" "$2"
      sleep 0.2
      import -window "$1" "$E2E_TMP/again.png"
      [ "$(compare -metric AE "$2" "$E2E_TMP/again.png" null: 2>&1)" = 0 ] && return 0
    done
    e2e_fail "$name: window $1 never stopped changing"
  }
  e2e_startx
  e2e_launch "$E2E_TMP/prog/tovak"
  e2e_main=$(e2e_waitwin "$maintitle" 30) || { cat "$E2E_TMP/game.log"; e2e_fail "$name: xdotool found no window titled $maintitle"; }
  wmname=$(xprop -id "$e2e_main" WM_NAME)
  case "$wmname" in
    "WM_NAME(COMPOUND_TEXT) = "*) ;;
    *) e2e_fail "$name: the title's WM_NAME is $wmname" ;;
  esac
  decoded=$(LANG=C.UTF-8 xprop -notype -id "$e2e_main" WM_NAME)
  [ "$decoded" = 'WM_NAME = "１年ソミルタ1（Pelno)"' ] || e2e_fail "$name: WM_NAME reads $decoded"
  notice=$(e2e_waitwin "$startnotice" 10) || e2e_fail "$name: no start notice"
  shoot "$notice" "$shots/$name-notice.png"
  e2e_keys "$notice" key Return
  e2e_until 5 e2e_nowin "$startnotice" || e2e_fail "$name: the start notice did not close"
  shoot "$e2e_main" "$shots/$name-main.png"
  e2e_clickmain "$e2e_main" "${helpbtn[@]}"
  help=$(e2e_waitwin "$helptitle" 10) || e2e_fail "$name: the help window did not open"
  shoot "$help" "$shots/$name-help.png"
  # Back to the main window, which greets with the start notice.
  e2e_click "$help" "${helpback[@]}"
  e2e_until 5 e2e_nowin "$helptitle" || e2e_fail "$name: the help window did not close on 戻る"
  e2e_dismiss "$startnotice"
  e2e_quit
  echo "$name: found by title, WM_NAME $wmname"
  exit 0
fi

program=$1 version=$2
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for flag in --help --version; do
  out=$(env -i "$program" "$flag") || fail "$flag without a display ended with status $?"
  case "$flag" in
    --help) grep -q -- '--rankings フォルダー' <<<"$out" || fail "--help printed: $out" ;;
    --version) [ "$out" = "tovak $version" ] || fail "--version printed: $out" ;;
  esac
  echo "$flag without a display: printed and ended with 0"
done

for name in unset C C.UTF-8 ja_JP.UTF-8; do
  lang=()
  [ "$name" = unset ] || lang=("LANG=$name")
  env -i PATH="$PATH" "${lang[@]}" bash "$0" one "$program" "$shots" "$name"
done
for name in C C.UTF-8 ja_JP.UTF-8; do
  for shot in main notice help; do
    differ=$(compare -metric AE "$shots/unset-$shot.png" "$shots/$name-$shot.png" null: 2>&1) || true
    [ "$differ" = 0 ] || fail "the $shot window under $name differs from LANG unset in $differ pixels"
  done
  echo "$name: main window, start notice and help window as under LANG unset"
done
