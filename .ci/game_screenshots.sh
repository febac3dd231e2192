#!/usr/bin/env bash
# Screenshots of the real game scenes through SDL's offscreen driver: the menu, a garage, and one
# level of each mode after its intro has handed the bus over. Saves PNGs in the folder given as $1.
# BUILD_DIR names the build folder (default: build).
set -euo pipefail
out=${1:?usage: game_screenshots.sh OUTPUT_FOLDER}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
mkdir -p "$out"
out=$(cd "$out" && pwd)
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shoot() {  # name, then the scenario lines
  local name=$1
  shift
  printf '%s\n' "$@" >"$work/$name.scen"
  mkdir -p "$work/data-$name"
  "$build/busgame" --data-dir "$work/data-$name" --geometry 1280x720 --frames 5 \
    --scenario "$work/$name.scen" --screenshot "$out/$name.png"
}

level() {  # name level bus
  shoot "$1" "set MenuManager.currentLevelIndex $2" "set MenuManager._index $3" "pref int SelectedLevel $2" \
    "start GamePlayScene" "wait 3.3" "call GameManager.closepanel" "call GameManager.StartBtn" "wait 4"
}

shoot menu "pref int levelZero 1" "start newmain" "frames 3"
shoot garage "pref int levelZero 1" "start newmain" "frames 3" "call MenuManager.Buttons \"Play\"" "frames 2" \
  "call MenuManager.Buttons \"bm\"" "frames 3"
level training 1 0
level school 7 3
level ambulance 12 4
level passenger 17 7
ls -l "$out"
