#!/usr/bin/env bash
# What the terminal shows of a whole game, started as from a bare root shell
# or su (env -i: no XDG_RUNTIME_DIR, no LANG, no session bus) on a computer
# without a sound device: every answer rings the bell, and the save at the
# end fails (while the name is typed, a file takes the place of the folder
# the save's entry goes into). Standard
# error must hold the game's own line about the failed save, at most one
# line about the bell, and nothing else: no sound library's messages, no
# warning about the runtime folder. Nor does the game run any other program
# (a session bus of its own, say).
# usage: quiet.sh PROGRAM
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if [ "${1:-}" = inside ]; then
  program=$2
  # shellcheck source=drive.sh
  . "$here/drive.sh"
  e2e_begin
  e2e_copygame "$program"
  # ALSA as on a computer without a sound card, whatever this one has: its
  # default devices are those of a card that is not there.
  printf 'defaults.pcm.card 31\ndefaults.ctl.card 31\n' >"$HOME/.asoundrc"
  e2e_startx
  # Its execs traced: with no session bus to be found, the game starts none.
  # libdbus would fork the game to exec dbus-launch, and that child, forked
  # beside the game's other threads, can hang on a lock one of them held.
  e2e_launch strace -f -qq --seccomp-bpf -e trace=execve,execveat -e signal=none \
    -o "$E2E_TMP/exec.trace" "$E2E_TMP/prog/tovak"
  tracer=$e2e_pid
  e2e_until 10 pgrep -P "$tracer" >/dev/null || e2e_fail "the game did not start under strace"
  e2e_pid=$(pgrep -P "$tracer")
  e2e_main=$(e2e_waitwin "$maintitle" 30) || { cat "$E2E_TMP/game.log"; e2e_fail "the main window did not appear"; }
  e2e_dismiss "$startnotice"
  e2e_clickmain "$e2e_main" "${startbtn[@]}"
  for a in 0 1 2 0 1; do
    e2e_alive
    # shellcheck disable=SC2086
    e2e_clickmain "$e2e_main" ${answers[a]}
  done
  rank=$(e2e_waitwin "$ranktitle" 15) || e2e_fail "the ranking window did not open after the fifth answer"
  e2e_until 10 e2e_painted "$rank" "${rankground[@]}" 80FF80 || e2e_fail "the ranking window was not drawn"
  if e2e_painted "$rank" "${namebox[@]}" 8080FF; then
    rm -rf "$E2E_TMP/prog/tovak.rnk.d"
    : >"$E2E_TMP/prog/tovak.rnk.d"
    e2e_keys "$rank" type --delay 30 Saburo
    e2e_keys "$rank" key Return
    e2e_dismiss '^保存できません$'
    saved=1
  else
    # Five answers of one kind each can score nothing: no name, no save.
    e2e_click "$rank" "${backbtn[@]}"
    saved=0
  fi
  e2e_dismiss "$startnotice"
  e2e_dismiss "$restartnotice"
  # strace ends with the game, and with its status.
  e2e_pid=$tracer
  e2e_quit
  execs=$(grep -c 'execve' "$E2E_TMP/exec.trace" || true)
  [ "$execs" = 1 ] || e2e_fail "the game ran other programs: $(grep execve "$E2E_TMP/exec.trace" | tail -n +2)"
  cp "$E2E_TMP/game.log" "$3"
  echo "$saved" >"$4"
  exit 0
fi

program=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for round in 1 2 3; do
  env -i PATH=/usr/bin:/bin "$(command -v bash)" "$0" inside "$program" "$out/stderr" "$out/saved" >"$out/log" 2>&1 ||
    { cat "$out/log"; echo "FAIL: the game could not be played" >&2; exit 1; }
  [ "$(cat "$out/saved")" = 1 ] && break
  echo "round $round scored nothing to save; again"
done
[ "$(cat "$out/saved")" = 1 ] || { echo "FAIL: three games scored nothing" >&2; exit 1; }

echo "standard error of the game:"
sed 's/^/  | /' "$out/stderr"
fail() { echo "FAIL: $*" >&2; exit 1; }
grep -q '^tovak: saving the rankings failed: .*tovak\.rnk\.d: Not a directory' "$out/stderr" ||
  fail "the line of the failed save is missing"
bell=$(grep -c '^tovak: the bell' "$out/stderr" || true)
[ "$bell" -le 1 ] || fail "$bell lines about the bell, where one says it all"
others=$(grep -v -e '^tovak: saving the rankings failed: ' -e '^tovak: the bell' "$out/stderr" || true)
[ -z "$others" ] || fail "standard error holds more than the game's own lines: $others"
echo "only the game's own lines"
