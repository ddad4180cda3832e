#!/usr/bin/env bash
# Draws the splash picture data/res/splash.jpg (488 x 260) with ImageMagick.
# The edition and version labels are drawn by the program on top of it.
set -euo pipefail
cd "$(dirname "$0")/.."
convert -size 488x260 gradient:'#1b2a4a'-'#5a6f96' \
  \( -size 488x260 xc:none -fill 'rgba(255,255,255,0.10)' \
     -draw "circle 400,60 520,60" -draw "circle 60,240 160,240" \) -composite \
  -fill white -font DejaVu-Sans-Bold -pointsize 44 -annotate +32+110 'Kestrix' \
  -fill '#c9d6ee' -font DejaVu-Sans -pointsize 15 -annotate +34+140 'PHP and web development environment' \
  -fill '#ffffff' -draw "rectangle 34,154 300,156" -quality 88 data/res/splash.jpg
