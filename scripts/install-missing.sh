#!/usr/bin/env bash
# scripts/install-missing.sh PACKAGE...
# Installs those of the given Debian packages that are not installed yet,
# through sudo when not root. Does nothing when all are there.
set -euo pipefail
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0
sudo=
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "These Debian packages are missing and sudo is not installed: ask an administrator to run, as root, apt-get update && apt-get install --no-install-recommends ${missing[*]} (then run this again)." >&2
    exit 1
  fi
  sudo=sudo
fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
