#!/usr/bin/env bash
# Builds the Debian package in a scratch directory and checks what it holds
# and what it depends on.
# usage: package.sh CPACK BUILD_DIR
set -euo pipefail
cpack=$1 build=$2
appid=org.tovak.somiruta

fail() { echo "FAIL: $*" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" >cpack.log 2>&1 || { cat cpack.log; fail "cpack"; }
debs=("$tmp"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}
echo "package: ${deb##*/}"

# Files only (no directories), as "mode path"; nothing else may sneak in.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $6 }' | sort -k2 >files
cat files
expected="./usr/bin/tovak
./usr/share/applications/$appid.desktop
./usr/share/doc/tovak/copyright
./usr/share/icons/hicolor/128x128/apps/$appid.png
./usr/share/icons/hicolor/256x256/apps/$appid.png
./usr/share/icons/hicolor/48x48/apps/$appid.png
./usr/share/icons/hicolor/scalable/apps/$appid.svg
./usr/share/metainfo/$appid.metainfo.xml"
diff <(echo "$expected") <(awk '{ print $2 }' files) || fail "file list differs from the expected one (< expected, > package)"
grep -q '^-rwxr-xr-x \./usr/bin/tovak$' files || fail "usr/bin/tovak is not an executable file"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# The first two are loaded at run time, the others found by dpkg-shlibdeps.
for dep in fonts-ipafont-gothic qt6-translations-l10n libqt6widgets6 libqt6core6 libc6; do
  grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
grep -q 'fcitx5-frontend-qt6' <<<"$recommends" || fail "Recommends lacks the Fcitx 5 input method module"
for field in Maintainer Section Description; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "control field $field is empty"
done
echo "package holds the expected files and dependencies"
