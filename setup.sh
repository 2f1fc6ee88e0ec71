#!/usr/bin/env bash
# ./setup.sh         install what is missing, build in Release, start the game
# ./setup.sh test    install what is missing, build with sanitizers, run every test
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-play}
case "$mode" in
  play|test) ;;
  *) echo "usage: $0 [test]" >&2; exit 2 ;;
esac

# The game (libcanberra plays the desktop's bell; GLib reads the user's
# event-sound setting; the game opens both at the first ring and needs their
# headers to build; fontconfig's configuration is read ahead at start-up;
# libxcb asks the window manager for the main window's frame), plus what the
# README's package commands need (cpack's DEB generator runs dpkg-shlibdeps,
# which needs dpkg-dev and file).
packages=(build-essential cmake pkg-config qt6-base-dev libgl-dev qt6-translations-l10n fonts-ipafont-gothic
          libcanberra-dev libglib2.0-dev sound-theme-freedesktop libfontconfig-dev libxcb1-dev dpkg-dev file)
if [ "$mode" = test ]; then
  # Xvfb and X tools for the end-to-end test, validators for packaging; the
  # schema of the desktop's event-sound switch and dconf, where a desktop keeps
  # it, for the bell's test; a screen
  # reader's interface (AT-SPI on a D-Bus session) and a window manager; for
  # the shared-list tests, strace to slow a game's steps, faketime for the
  # clock of another computer, util-linux's unshare and setpriv for its host
  # name and for other accounts; for the file-server tests, a Samba and an SSH
  # server and their FUSE clients (rclone's caches writes), network
  # namespaces, nftables to cut a computer's link and socat to hold up what
  # it sends; a blind pupil's desktop: the Orca screen reader,
  # speech-dispatcher and espeak-ng's Japanese voice, and the locale data the
  # test makes ja_JP.UTF-8 from; man to show
  # the manual page as a teacher sees it.
  packages+=(xvfb xauth xdotool x11-utils imagemagick desktop-file-utils appstream librsvg2-bin
             gsettings-desktop-schemas dconf-gsettings-backend python3-pyatspi at-spi2-core dbus-daemon openbox strace faketime util-linux
             samba smbnetfs sshfs rclone fuse3 openssh-server openssh-sftp-server openssh-client iproute2 nftables socat procps
             orca speech-dispatcher speech-dispatcher-audio-plugins espeak-ng locales man-db)
fi

# The test command leaves the machine's services as it found them: what is
# enabled and what runs now is checked again at its end.
if [ "$mode" = test ]; then
  services=$(mktemp -d)
  trap 'rm -rf "$services"' EXIT
  scripts/services.sh enabled >"$services/enabled"
  scripts/services.sh running >"$services/running"
fi

scripts/install-missing.sh "${packages[@]}"

jobs=$(nproc)
if [ "$mode" = play ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTOVAK_TESTS=OFF
  cmake --build build -j "$jobs"
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "The game is built (build/bin/tovak) but needs a desktop to run: start ./setup.sh, or build/bin/tovak, from a terminal inside a graphical session." >&2
    exit 1
  fi
  exec ./build/bin/tovak
else
  cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVAK_SANITIZE=ON
  cmake --build build-test -j "$jobs"
  cd build-test
  # The whole output of every test goes into the JUnit file, so that the list
  # at the end names each case a suite skipped, with its reason; the exit
  # status stays ctest's.
  rc=0
  ctest --output-on-failure -j "$jobs" --timeout 600 --output-junit ctest-results.xml \
    --test-output-size-passed 8000000 --test-output-size-failed 8000000 || rc=$?
  python3 ../scripts/skipped.py ctest-results.xml
  # A file-server test killed at its time-out could not end its servers and
  # computers; nothing of the suite runs any more, so they go now.
  bash -c '. ../tests/net/lab.sh && lab_sweep' || true
  ../scripts/services.sh check "$services/enabled" "$services/running" || rc=1
  exit $rc
fi
