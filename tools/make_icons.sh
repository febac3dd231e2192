#!/usr/bin/env bash
# Renders the game's icon from the school bus in its garage (the offscreen video driver, no X
# server) and writes dist/icons/busgame-<size>.png and content/icon.png (the window's icon).
# The PNGs are committed; run this again when the bus's look changes.
#   BUILD_DIR (default build): where busgame is built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# The player's way into the garage: Play, then the school bus mode.
printf '%s\n' 'pref int levelZero 1' 'start newmain' 'frames 3' 'tap /Canvas/Mainmenupanel/Play' 'frames 2' \
  'tap /Canvas/ModePanel/Mode_bm' 'frames 3' >"$work/garage.scen"
"$build/busgame" --data-dir "$work/data" --geometry 1280x720 --frames 5 --scenario "$work/garage.scen" \
  --screenshot "$work/garage.png" >/dev/null
# The bus stands in the middle of the 1280x720 shot: a square around it, with rounded corners.
convert "$work/garage.png" -crop 520x520+450+105 +repage "$work/square.png"
convert -size 520x520 xc:none -fill white -draw "roundrectangle 0,0,519,519,80,80" "$work/mask.png"
convert "$work/square.png" "$work/mask.png" -alpha off -compose CopyOpacity -composite "$work/icon.png"
mkdir -p "$root/dist/icons"
for size in 48 64 128 256 512; do
  convert "$work/icon.png" -resize "${size}x${size}" -strip "PNG32:$root/dist/icons/busgame-$size.png"
done
cp "$root/dist/icons/busgame-128.png" "$root/content/icon.png"
ls -l "$root/dist/icons" "$root/content/icon.png"
