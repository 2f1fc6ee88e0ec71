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
./usr/share/man/man1/tovak.1.gz
./usr/share/metainfo/$appid.metainfo.xml"
diff <(echo "$expected") <(awk '{ print $2 }' files) || fail "file list differs from the expected one (< expected, > package)"
grep -q '^-rwxr-xr-x \./usr/bin/tovak$' files || fail "usr/bin/tovak is not an executable file"
# The manual page man finds, in the package as Debian keeps them.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man1/tovak.1.gz | gzip -dc | grep -q '^\.TH TOVAK 1 ' \
  || fail "usr/share/man/man1/tovak.1.gz is not the manual page"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
# Package names of a control field, one a line, alternatives and versions dropped.
names() { tr ',|' '\n\n' <<<"$1" | sed 's/(.*)//; s/^ *//; s/ *$//' | grep -v '^$' || true; }
declared() { names "$1" | grep -qxF "$2"; }

# Found by dpkg-shlibdeps from the program's own links.
for dep in libqt6widgets6 libqt6core6 libc6; do
  declared "$depends" "$dep" || fail "Depends lacks $dep"
done
# What the game opens at run time, and which dpkg-shlibdeps cannot see: the
# package that holds each file here must be among the Depends.
owner() { # the package holding the file whose path ends in $1
  { dpkg -S "*$1" 2>/dev/null || true; } | awk -v f="$1" -F': ' '{ n = length($2) - length(f) } n >= 0 && substr($2, n + 1) == f { sub(/:.*/, "", $1); print $1; exit }'
}
for file in /libcanberra.so.0 /libgio-2.0.so.0 /sounds/freedesktop/stereo/bell.oga \
            /fonts/opentype/ipafont-gothic/ipagp.ttf /translations/qtbase_ja.qm; do
  pkg=$(owner "$file")
  [ -n "$pkg" ] || fail "no installed package holds $file (run ./setup.sh test first)"
  declared "$depends" "$pkg" || fail "Depends lacks $pkg, which holds $file that the game opens at run time"
  echo "  $file: $pkg, declared"
done
grep -q 'fcitx5-frontend-qt6' <<<"$recommends" || fail "Recommends lacks the Fcitx 5 input method module"
# Every package named in either field, alternatives too, must exist: a typo
# would leave the dependency unmet on every machine.
if apt-cache show libc6 >/dev/null 2>&1; then
  for pkg in $(names "$depends"; names "$recommends"); do
    apt-cache show "$pkg" >/dev/null 2>&1 || fail "$pkg, declared by the package, is no Debian package apt knows"
  done
  echo "every declared package is known to apt"
else
  echo "apt has no package lists: the names of the declared packages were not looked up"
fi

# The metainfo's <binary> is the command the package installs.
dpkg-deb -x "$deb" root
binary=$(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "root/usr/share/metainfo/$appid.metainfo.xml")
[ -n "$binary" ] || fail "the metainfo names no <binary>"
[ -x "root/usr/bin/$binary" ] || fail "the metainfo's <binary>$binary</binary> is not an installed command in /usr/bin"
echo "metainfo <binary>: /usr/bin/$binary"
for field in Maintainer Section Description; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "control field $field is empty"
done
echo "package holds the expected files and dependencies"
