#!/usr/bin/env bash
# Renders the application icon's PNG sizes, the window icon's raw pixels and the multi-size
# tarnwick.ico from the SVG drawings, and the Windows installer's pictures from the icon. The
# results are committed, so building Tarnwick needs no SVG renderer; run this after changing
# tarnwick.svg or tarnwick-small.svg (16 px, drawn on the pixel grid).
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert.
set -euo pipefail
cd "$(dirname "$0")"

for tool in rsvg-convert convert; do
    command -v "$tool" >/dev/null || { echo "make-icons.sh: $tool is missing" >&2; exit 1; }
done

sizes=(16 24 32 48 64 128 256)
mkdir -p icons
pngs=()
for size in "${sizes[@]}"; do
    source=tarnwick.svg
    [ "$size" -eq 16 ] && source=tarnwick-small.svg
    rsvg-convert --width "$size" --height "$size" "$source" --output "icons/tarnwick-$size.png"
    pngs+=("icons/tarnwick-$size.png")
done

# The window icon's sizes as raw 8-bit RGBA too, which the program takes without decoding.
for size in 16 24 32 48 64; do
    convert "icons/tarnwick-$size.png" -depth 8 "rgba:icons/tarnwick-$size.rgba"
done

# No time stamps in the embedded PNG, so a re-run changes nothing.
convert "${pngs[@]}" -define png:exclude-chunks=date,time \
    +set date:create +set date:modify tarnwick.ico

# The installer's pictures, as its pages show them at 96 dpi, in the 24-bit BMP they take:
# the top right corner of the inner pages (150 x 57) and the side of the first and last page
# (164 x 314), the icon on the blue of its body.
mkdir -p installer
convert -size 150x57 xc:white icons/tarnwick-48.png -gravity east -geometry +6+0 -composite \
    -alpha off -type TrueColor BMP3:installer/header.bmp
convert -size 164x314 gradient:'#2a66c4'-'#0f2f66' icons/tarnwick-128.png -gravity north \
    -geometry +0+48 -composite -alpha off -type TrueColor BMP3:installer/wizard.bmp
