#!/usr/bin/env bash
# A blind pupil plays by ear. Orca reads the game, speaking through
# speech-dispatcher with espeak-ng's Japanese voice, as on a Japanese Debian
# desktop (ja_JP.UTF-8, under openbox on an Xvfb of its own). Every utterance
# is synthesized and played for its real length into no sound device, and
# recorded with its moment (voice.py); listen.py presses keys from what was
# spoken only, waiting until each utterance has been heard to its end.
# usage: listen.sh PROGRAM FACTOR LEAST [runout|help|silence] [GAMES]
#   FACTOR: the extra time a teacher grants (1, or 2 through the system
#   setting timefactor); LEAST: the score the pupil must reach in each game;
#   runout (the default) adds a last game's question left to run out, help
#   the help window heard before the games, silence a pupil who answers only
#   once the reader has fallen silent; GAMES whole games, 1 unless given
#   (listen.py).
# Orca refuses to start beside another Orca of the same account: as root it
# runs in a process namespace of its own, so that two suites at once both
# have theirs; otherwise the test is skipped when another Orca runs (CTest
# runs the two listening tests one after the other).
set -euo pipefail
program=$1 factor=$2 least=$3 mode=${4:-runout} games=${5:-1}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ -z "${LISTEN_SESSION:-}" ]; then
  for tool in orca speech-dispatcher espeak-ng openbox localedef dbus-run-session; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  [ -x /usr/lib/speech-dispatcher-modules/sd_generic ] || { echo "SKIP: speech-dispatcher's generic module is missing"; exit 77; }
  # A process namespace needs root and a root file system that is a mount
  # point (not so in a chroot).
  export LISTEN_OWNPIDS=no
  if [ "$(id -u)" = 0 ] && unshare --pid --fork --mount-proc true 2>/dev/null; then
    LISTEN_OWNPIDS=yes
  fi
  if [ "$LISTEN_OWNPIDS" = no ] && pgrep -u "$(id -u)" -x orca >/dev/null; then
    echo "SKIP: another Orca runs for this account, and Orca will not start beside it"
    exit 77
  fi
  # A session bus, a home and a runtime folder of its own: the accessibility
  # bus, speech-dispatcher's socket and Orca's settings live there.
  scratch=$(mktemp -d)
  mkdir -m 700 "$scratch/run"
  rc=0
  env -u AT_SPI_BUS_ADDRESS -u DBUS_SESSION_BUS_ADDRESS -u XDG_CACHE_HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME \
    HOME="$scratch" XDG_RUNTIME_DIR="$scratch/run" LISTEN_SESSION=1 \
    dbus-run-session -- bash "$0" "$@" || rc=$?
  rm -rf "$scratch"
  exit "$rc"
fi

# shellcheck source=drive.sh
. "$here/drive.sh"
e2e_begin
listen_orca= listen_wm=
listen_cleanup() {
  local rc=$?
  set +e
  e2e_stop "$listen_orca"
  e2e_stop "$listen_wm"
  return $rc
}
trap 'listen_cleanup; e2e_cleanup' EXIT
e2e_copygame "$program"

# Japanese, as the pupil's desktop speaks: the locale made here, since a
# bare Debian has none but C.
mkdir "$E2E_TMP/locale"
localedef -i ja_JP -f UTF-8 "$E2E_TMP/locale/ja_JP.UTF-8" 2>/dev/null || true
[ -d "$E2E_TMP/locale/ja_JP.UTF-8" ] || { echo "SKIP: no ja_JP locale could be made (package locales)"; exit 77; }
export LOCPATH=$E2E_TMP/locale
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8

# speech-dispatcher, started by Orca, speaks through voice.py. Its audio
# output is opened for sound icons only, and goes nowhere.
conf=$HOME/.config/speech-dispatcher
mkdir -p "$conf/modules" "$E2E_TMP/speechlog"
printf 'pcm.!default { type null }\n' >"$HOME/.asoundrc"
spoken=$E2E_TMP/spoken.jsonl
cat >"$conf/speechd.conf" <<CONF
LogLevel 3
LogDir "$E2E_TMP/speechlog"
AudioOutputMethod "alsa"
SymbolsPreproc "char"
SymbolsPreprocFile "gender-neutral.dic"
SymbolsPreprocFile "font-variants.dic"
SymbolsPreprocFile "symbols.dic"
SymbolsPreprocFile "emojis.dic"
SymbolsPreprocFile "orca.dic"
SymbolsPreprocFile "orca-chars.dic"
DefaultLanguage "ja"
AddModule "voice" "sd_generic" "voice.conf"
DefaultModule "voice"
CONF
cat >"$conf/modules/voice.conf" <<CONF
GenericExecuteSynth "printf %s \'\$DATA\' | /usr/bin/python3 $here/voice.py $spoken"
GenericLanguage "ja" "ja" "utf-8"
AddVoice "ja" "MALE1" "ja"
CONF

# The teacher's extra time, for the whole computer (read from a system
# folder only when root owns the file) and for the account (its own list).
if [ "$factor" != 1 ]; then
  mkdir -p "$E2E_TMP/xdg/tovak.org" "$HOME/.config/tovak.org"
  printf '[General]\ntimefactor=%s\n' "$factor" >"$E2E_TMP/xdg/tovak.org/somiruta.conf"
  chmod 644 "$E2E_TMP/xdg/tovak.org/somiruta.conf"
  cp "$E2E_TMP/xdg/tovak.org/somiruta.conf" "$HOME/.config/tovak.org/somiruta.conf"
  export XDG_CONFIG_DIRS=$E2E_TMP/xdg
fi
: >"$E2E_TMP/prog/tovak.rnk" # an empty list: the game's score comes first

e2e_startx
openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
listen_wm=$!
# The desktop's switch that a screen reader runs, as GNOME sets it.
gsettings set org.gnome.desktop.interface toolkit-accessibility true 2>/dev/null || true
if [ "${LISTEN_OWNPIDS:-no}" = yes ]; then
  unshare --pid --fork --mount-proc --kill-child orca --debug-file="$E2E_TMP/orca.debug" >"$E2E_TMP/orca.log" 2>&1 &
else
  orca --debug-file="$E2E_TMP/orca.debug" >"$E2E_TMP/orca.log" 2>&1 &
fi
listen_orca=$!
e2e_until 30 test -s "$spoken" ||
  { cat "$E2E_TMP/orca.log"; tail -20 "$E2E_TMP"/speechlog/* 2>/dev/null; e2e_fail "Orca did not speak"; }
# Qt offers its tree when a screen reader runs; told, it need not wait for
# the accessibility bus to say so.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
e2e_launch "$E2E_TMP/prog/tovak"
/usr/bin/python3 "$here/listen.py" "$spoken" "$E2E_TMP/prog/tovak.rnk" "$factor" "$least" "$mode" "$games" || {
  tail -5 "$E2E_TMP/game.log"; e2e_fail "the pupil could not play by ear"; }
