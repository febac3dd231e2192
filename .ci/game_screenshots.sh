#!/usr/bin/env bash
# Screenshots of the real game scenes through SDL's offscreen driver: the menu, a garage, one level
# of each mode after its intro has handed the bus over, and a level driven by the default bus.
# Saves PNGs in the folder given as $1 and checks what a player would see in each.
# BUILD_DIR names the build folder (default: build).
set -euo pipefail
# shellcheck source=offscreen_shots.sh
source "$(dirname "$0")/offscreen_shots.sh" "$@"

shoot() {  # name, then the scenario lines; QUALITY picks the picture quality (default medium)
  local name=$1
  shift
  printf '%s\n' "$@" >"$work/$name.scen"
  mkdir -p "$work/data-$name"
  "$build/busgame" --data-dir "$work/data-$name" --geometry 1280x720 --frames 5 --quality "${QUALITY:-medium}" \
    --scenario "$work/$name.scen" --screenshot "$out/$name.png"
}

level() {  # name level bus [quality]
  QUALITY=${4:-medium} shoot "$1" "set MenuManager.currentLevelIndex $2" "set MenuManager._index $3" "pref int SelectedLevel $2" \
    "start GamePlayScene" "wait 3.3" "call GameManager.closepanel" "call GameManager.StartBtn" "wait 4"
}

shoot menu "pref int levelZero 1" "start newmain" "frames 3"
# Low quality lays the menu's tint on per vertex and on the fog colour instead of per pixel.
QUALITY=low shoot menu-low "pref int levelZero 1" "start newmain" "frames 3"
shoot garage "pref int levelZero 1" "start newmain" "frames 3" "call MenuManager.Buttons \"Play\"" "frames 2" \
  "call MenuManager.Buttons \"bm\"" "frames 3"
level training 1 0
level school 7 3
level ambulance 12 4
level passenger 17 7
# Training level 0 with the city bus: no intro, the default bus drives.
level default 0 7 high
# A stop with its passenger waiting by the shelter: the passenger level driven by keyboard up to
# its first stop, braking just before it.
shoot stop "set MenuManager.currentLevelIndex 17" "set MenuManager._index 7" "pref int SelectedLevel 17" \
  "start GamePlayScene" "wait 3.3" "call GameManager.closepanel" "call GameManager.StartBtn" "wait 1" \
  "key-down Up" "wait 10.4" "key-up Up" "key-down Down" "wait 2.5" "key-up Down" "wait 0.5"
ls -l "$out"

check="$build/tests/render/bg_check_screenshot"
# The menu: the sky through the menu's blue background tint at the top corners, the Play button's
# light grey beside its label.
"$check" "$out/menu.png" 200,5=69,113,169 1200,5=69,113,169 100,270=225,225,225
# The same tint at low quality: the sky in the corners and the floor below the turntable.
"$check" "$out/menu-low.png" 200,5=84,121,170~12 1200,5=84,121,170~12 640,650=97,109,139~12
# The garage: open sky above its back wall, the Back button, the garage floor below the bus.
"$check" "$out/garage.png" 900,5=146,191,236 50,40=225,225,225 600,650=171,167,176
# A level: sky at the top, asphalt at the bottom middle under the speed readout and left of it (the
# exhaust's smoke drifts over the road right of the middle),
# the bus's livery on its back under the rear window (the follow camera sits behind it), and the start
# (green) and throttle (blue) buttons above the speed readout, clear of the window's pedals. Lit,
# shadowed and textured: thousands of colours, and the road in the bus's shadow (the side away
# from the sun depends on the level's heading) darker than open road.
drive() {  # name, the livery colour at the bus's back, the bus's shadow against open road
  "$check" "$out/$1.png" 640,5=148,188,236 600,716=76,76,84 400,700=76,76,84 \
    "600,485=$2~32" 575,585=32,123,55 850,585=43,77,181 "colours>=5000" "$3" "${@:4}"
}
left="520,450<400,620"
right="750,490<880,560"
# The last comparisons, where the view has one: ground in a building's or a parked car's shadow
# against open ground of the same kind.
drive training 150,149,149 "$left" "950,285<1000,420"
drive school 203,160,10 "$right"
drive ambulance 211,208,209 "$right"
drive passenger 22,65,151 "$right"
drive default 150,149,149 "$left" "900,440<1100,460"
# The stop: asphalt under the speed readout, the waiting passenger's red shirt beside the shelter,
# thousands of colours, and the bus's shadow on the road darker than open road.
"$check" "$out/stop.png" 600,716=76,76,84 "1070,418=187,55,66~40" "colours>=5000" "750,490<880,560"
