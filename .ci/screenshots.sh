#!/usr/bin/env bash
# Renders a test street and a menu through SDL's offscreen driver (Mesa llvmpipe, no X server),
# saves the PNG screenshots in the folder given as $1 and checks the sky, the ground and a button.
# BUILD_DIR names the build folder (default: build).
set -euo pipefail
# shellcheck source=offscreen_shots.sh
source "$(dirname "$0")/offscreen_shots.sh" "$@"

shoot() {  # name scene
  printf 'start %s\n' "$root/tests/scenes/$2.json" >"$work/$1.scen"
  mkdir -p "$work/data-$1"
  "$build/busgame" --data-dir "$work/data-$1" --geometry 1280x720 --frames 5 \
    --scenario "$work/$1.scen" --screenshot "$out/$1.png"
}

shoot street render_street
shoot menu render_menu

check="$build/tests/render/bg_check_screenshot"
# Sky at the top (its material colour toward the zenith), ground at the bottom left (unlit green),
# and the bus's shadow on the road beside it (the sun is behind on the right) darker than open road.
"$check" "$out/street.png" 640,10=117,169,242 60,690=51,166,51 1220,690=51,166,51 "550,435<640,600"
# The play button's colour beside its label, and the sky of the menu above it.
"$check" "$out/menu.png" 480,320=230,77,26 1200,20=26,31,77
