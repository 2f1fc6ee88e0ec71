#!/usr/bin/env bash
# scripts/install-missing.sh PACKAGE...
# Installs those of the given Debian packages that are not installed yet,
# through sudo when not root. Does nothing when all are there. No service the
# packages bring is started or left enabled: apt runs under a policy-rc.d
# that refuses every start (unless the machine has a policy of its own), and
# every unit the install enabled is disabled again, and stopped if it runs; a
# unit that was enabled before stays so (scripts/services.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "These Debian packages are missing and sudo is not installed: ask an administrator to run, as root, apt-get update && apt-get install --no-install-recommends ${missing[*]} (then run this again)." >&2
    exit 1
  fi
  exec sudo "$here/install-missing.sh" "${missing[@]}"
fi

# One install at a time: the policy below is this run's until it ends.
exec 9>/run/lock/tovak-install-missing.lock
flock 9
policy=/usr/sbin/policy-rc.d
scratch=$(mktemp -d)
cleanup() {
  if [ -e "$scratch/ours" ]; then rm -f "$policy"; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\n# Written by scripts/install-missing.sh for its install, and removed after it.\nexit 101\n' >"$policy"
  chmod 755 "$policy"
  : >"$scratch/ours"
fi
"$here/services.sh" enabled >"$scratch/enabled"
rc=0
apt-get update || rc=$?
[ $rc -ne 0 ] || DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" || rc=$?
# Also after a failed install, which may have set up some of the packages.
"$here/services.sh" undo "$scratch/enabled"
exit $rc
