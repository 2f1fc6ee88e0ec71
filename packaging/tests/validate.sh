#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and runs the freedesktop and
# AppStream validators on what landed there, as a distribution would.
# usage: validate.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1 build=$2
appid=org.tovak.somiruta

fail() { echo "FAIL: $*" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
DESTDIR=$tmp "$cmake" --install "$build" --prefix /usr >/dev/null
root=$tmp/usr
desktop=$root/share/applications/$appid.desktop
metainfo=$root/share/metainfo/$appid.metainfo.xml
[ -f "$desktop" ] || fail "no desktop entry at ${desktop#"$tmp"}"
[ -f "$metainfo" ] || fail "no metainfo at ${metainfo#"$tmp"}"

# desktop-file-validate exits 0 on warnings and hints; they count as failures here.
echo "desktop-file-validate ${desktop#"$tmp"}:"
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
echo "  (no output)"

echo "appstreamcli validate --no-net --strict ${metainfo#"$tmp"}:"
appstreamcli validate --no-net --strict "$metainfo" || fail "appstreamcli validate"
# The tree check also resolves the launchable against the installed desktop entry.
echo "appstreamcli validate-tree --no-net --strict DESTDIR:"
appstreamcli validate-tree --no-net --strict "$tmp" || fail "appstreamcli validate-tree"

# What the entry names must exist: the program on the path and the icon in every size.
exe=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$root/bin/$exe" ] || fail "Exec=$exe is not installed in bin"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ "$icon" = "$appid" ] || fail "Icon=$icon is not the application id"
grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/$icon.svg" || fail "no scalable icon"
for size in 48 128 256; do
  png=$root/share/icons/hicolor/${size}x${size}/apps/$icon.png
  file "$png" | grep -q "PNG image data, $size x $size," || fail "${png#"$tmp"} is not a $size px PNG"
done
echo "installed entry, metainfo, program and icons are valid"
