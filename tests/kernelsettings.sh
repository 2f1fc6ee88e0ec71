#!/bin/sh
# tests/kernelsettings.sh set|restore FILE
#
# The shared-folder tests run under the settings Debian 12 boots with
# (procps' /usr/lib/sysctl.d/99-protect-links.conf): protected_regular 2,
# protected_symlinks 1, protected_fifos 1. "set" notes the values in force in
# FILE and sets Debian's; "restore" puts the noted values back and removes
# FILE. These settings are the whole machine's, so only root changes them,
# and a FILE left by a run that was cut off still holds the values from
# before that run: "set" keeps it rather than noting Debian's as the old ones.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 set|restore FILE" >&2; exit 2; }
mode=$1 saved=$2
settings="protected_regular=2 protected_symlinks=1 protected_fifos=1"

if [ "$(id -u)" -ne 0 ]; then
  echo "not root: fs.protected_* left as they are; the shared-folder tests say they were skipped"
  exit 0
fi

case $mode in
set)
  if [ ! -s "$saved" ]; then
    for s in $settings; do
      n=${s%%=*}
      echo "$n $(cat "/proc/sys/fs/$n")"
    done >"$saved.part"
    mv "$saved.part" "$saved"
  fi
  for s in $settings; do
    n=${s%%=*}
    if ! echo "${s#*=}" >"/proc/sys/fs/$n" 2>/dev/null; then
      echo "cannot set fs.$n here; the tests that need it say they were skipped"
    fi
  done
  echo "set fs.protected_*: $(cd /proc/sys/fs && for s in $settings; do printf '%s=%s ' "${s%%=*}" "$(cat "${s%%=*}")"; done)(before: $(tr '\n' ' ' <"$saved"))"
  ;;
restore)
  if [ ! -s "$saved" ]; then
    echo "nothing noted in $saved: nothing to restore"
    exit 0
  fi
  while read -r n v; do
    echo "$v" >"/proc/sys/fs/$n"
  done <"$saved"
  rm -f "$saved"
  echo "restored fs.protected_*: $(cd /proc/sys/fs && for s in $settings; do printf '%s=%s ' "${s%%=*}" "$(cat "${s%%=*}")"; done)"
  ;;
*)
  echo "usage: $0 set|restore FILE" >&2
  exit 2
  ;;
esac
