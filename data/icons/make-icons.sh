#!/bin/sh
# Draws the program icon, a small calendar page, and writes mobrin.gif (32x32,
# for Tk's icon photo) and mobrin.ico (16, 32 and 48 pixels). Needs
# ImageMagick's convert. Run from any folder; the files land beside this script.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The page at 48x48: white sheet with a dark outline, a red header band with
# two binding rings, a 3x3 grid of day squares and one highlighted day.
convert -size 48x48 xc:none \
  -fill white -stroke '#2f3b4c' -strokewidth 2 -draw 'roundrectangle 4,7 43,43 4,4' \
  -fill '#c0392b' -stroke '#2f3b4c' -strokewidth 2 -draw 'roundrectangle 4,7 43,17 4,4' \
  -stroke none -fill '#c0392b' -draw 'rectangle 5,13 42,17' \
  -fill '#2f3b4c' -draw 'roundrectangle 13,3 16,11 1,1' -draw 'roundrectangle 31,3 34,11 1,1' \
  -fill '#8a9bb0' \
  -draw 'rectangle 10,21 17,26' -draw 'rectangle 20,21 27,26' -draw 'rectangle 30,21 37,26' \
  -draw 'rectangle 10,29 17,34' -draw 'rectangle 30,29 37,34' \
  -draw 'rectangle 10,37 17,40' -draw 'rectangle 20,37 27,40' -draw 'rectangle 30,37 37,40' \
  -fill '#e67e22' -draw 'rectangle 20,29 27,34' \
  "$tmp/page48.png"

convert "$tmp/page48.png" -resize 32x32 "$tmp/page32.png"
convert "$tmp/page48.png" -resize 16x16 "$tmp/page16.png"
convert "$tmp/page32.png" -background none "$here/mobrin.gif"
convert "$tmp/page16.png" "$tmp/page32.png" "$tmp/page48.png" "$here/mobrin.ico"
