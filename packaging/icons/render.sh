#!/bin/sh
# Renders the PNG sizes of the icon from its SVG; run after changing the SVG
# and commit the results (the build itself does not need librsvg).
set -eu
cd "$(dirname "$0")"
for size in 48 128 256; do
  mkdir -p "${size}x${size}"
  rsvg-convert -w "$size" -h "$size" org.tovak.somiruta.svg -o "${size}x${size}/org.tovak.somiruta.png"
done
