#!/usr/bin/env bash
# Screenshots of each camera view (chase, close chase, driver's seat with its dashboard dial and
# side mirrors, top-down) on training level 0 driven by the city bus, chosen with the camera key as a player
# does, and of the corner minimap. Saves PNGs in the folder given as $1 and checks each.
# BUILD_DIR names the build folder (default: build).
set -euo pipefail
# shellcheck source=offscreen_shots.sh
source "$(dirname "$0")/offscreen_shots.sh" "$@"

view() {  # name, how many presses of the camera key from the chase view
  local name=$1 presses=$2
  local lines=("pref int levelZero 1" "pref float sound 1.0" "set MenuManager.currentLevelIndex 0" "set MenuManager._index 7"
    "pref int SelectedLevel 0" "start GamePlayScene" "tap /HUD/Controls/Start" "frames 2" "key-down Up" "wait 2.5")
  for ((i = 0; i < presses; i++)); do lines+=("key C" "frames 2"); done
  lines+=("frames 2")
  printf '%s\n' "${lines[@]}" >"$work/$name.scen"
  mkdir -p "$work/data-$name"
  "$build/busgame" --data-dir "$work/data-$name" --geometry 1280x720 --frames 5 --quality medium \
    --scenario "$work/$name.scen" --screenshot "$out/$name.png"
}

view chase 0
view close 1
view driver 2
view top 3
ls -l "$out"

check="$build/tests/render/bg_check_screenshot"
# Every view: a lit, textured scene. The minimap's dark green square sits under the score in the
# top-left corner (its edge, away from the streets drawn on it), the bus arrow white in its middle.
for v in chase close driver top; do
  "$check" "$out/$v.png" "colours>=2000" 200,115=27,41,35~18 111,205=255,255,255~10
done
# Driver's seat: the dashboard dial's dark face left of the start button (right of its middle, clear
# of the needle at low speed and of the lane line seen through the face), and the rims of the two
# side mirrors high on each side of the windscreen.
"$check" "$out/driver.png" 425,605=22,22,26~20 231,176=13,13,15~12 1063,176=13,13,15~12
