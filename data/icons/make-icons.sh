#!/bin/sh
# Draws the program icon, a small calendar page, and writes mobrin.gif (32x32,
# for Tk's icon photo), mobrin.ico (16, 32 and 48 pixels) and mobrin-256.png
# (the large window icon and the icon theme's 256-pixel size). mobrin.svg,
# the scalable icon, is written by hand with the same shapes. Needs
# ImageMagick's convert. Run from any folder; the files land beside this script.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# draw_page PIXELS FILE: the page drawn on a 48-unit grid scaled to PIXELS:
# white sheet with a dark outline, a red header band with two binding rings,
# a 3x3 grid of day squares and one highlighted day.
draw_page() {
  s="scale $(awk "BEGIN { print $1 / 48 }"),$(awk "BEGIN { print $1 / 48 }")"
  convert -size "$1x$1" xc:none \
    -fill white -stroke '#2f3b4c' -strokewidth 2 -draw "$s roundrectangle 4,7 43,43 4,4" \
    -fill '#c0392b' -stroke '#2f3b4c' -strokewidth 2 -draw "$s roundrectangle 4,7 43,17 4,4" \
    -stroke none -fill '#c0392b' -draw "$s rectangle 5,13 42,17" \
    -fill '#2f3b4c' -draw "$s roundrectangle 13,3 16,11 1,1" -draw "$s roundrectangle 31,3 34,11 1,1" \
    -fill '#8a9bb0' \
    -draw "$s rectangle 10,21 17,26" -draw "$s rectangle 20,21 27,26" -draw "$s rectangle 30,21 37,26" \
    -draw "$s rectangle 10,29 17,34" -draw "$s rectangle 30,29 37,34" \
    -draw "$s rectangle 10,37 17,40" -draw "$s rectangle 20,37 27,40" -draw "$s rectangle 30,37 37,40" \
    -fill '#e67e22' -draw "$s rectangle 20,29 27,34" \
    "$2"
}

draw_page 48 "$tmp/page48.png"
draw_page 256 "$tmp/page256.png"
# 8 bits a channel: Tk's photo reader takes nothing deeper.
convert "$tmp/page256.png" -depth 8 "PNG32:$here/mobrin-256.png"

convert "$tmp/page48.png" -resize 32x32 "$tmp/page32.png"
convert "$tmp/page48.png" -resize 16x16 "$tmp/page16.png"
convert "$tmp/page32.png" -background none "$here/mobrin.gif"
convert "$tmp/page16.png" "$tmp/page32.png" "$tmp/page48.png" "$here/mobrin.ico"
