#!/usr/bin/env bash
# Screenshots of the town from the follow camera, through SDL's offscreen driver: a junction ahead
# of the bus, a stop bay with its marker and sign at the kerb, a roundabout, and the fifth level of each mode as
# its intro hands the bus over. Each picture is taken after a scenario step at the scenario's fixed
# frame time, so it is the same on every machine. Saves PNGs in the folder given as $1.
# BUILD_DIR names the build folder (default: build).
set -euo pipefail
# shellcheck source=offscreen_shots.sh
source "$(dirname "$0")/offscreen_shots.sh" "$@"

shoot() {  # name, then the scenario lines
  local name=$1
  shift
  printf '%s\n' "$@" >"$work/$name.scen"
  mkdir -p "$work/data-$name"
  "$build/busgame" --data-dir "$work/data-$name" --geometry 1280x720 --frames 5 --quality medium \
    --scenario "$work/$name.scen" --screenshot "$out/$name.png"
}

# A level driven by the default bus (a bus of another mode: no intro), straight ahead for a while.
ahead() {  # name level seconds
  shoot "$1" "set MenuManager.currentLevelIndex $2" "set MenuManager._index 7" "pref int SelectedLevel $2" \
    "start GamePlayScene" "frames 2" "tap /HUD/Controls/Start" "wait $3" "key-down Down" "wait 1.5"
}
# A mode's level with its own bus, just after the intro's hand-over.
handed() {  # name level bus
  shoot "$1" "set MenuManager.currentLevelIndex $2" "set MenuManager._index $3" "pref int SelectedLevel $2" \
    "start GamePlayScene" "wait 3.3" "call GameManager.closepanel" "tap /HUD/Controls/Start" "wait 3"
}

# Training level 0 starts on the run-out west of the north grid: its first junction lies ahead.
ahead junction 0 2
# School level 6: the bay with its stop marker is the first thing on the route.
ahead stop_bay 6 11
# Training level 1 runs east into the roundabout at x = 3185.2, z = 3460.3, after the depot's intro.
shoot roundabout "set MenuManager.currentLevelIndex 1" "set MenuManager._index 7" "pref int SelectedLevel 1" \
  "start GamePlayScene" "frames 2" "tap /HUD/Skip" "frames 30" "tap /HUD/Controls/Start" "wait 10" "key-down Down" "wait 1.5"
handed training_5 4 0
handed school_5 9 2
handed ambulance_5 14 4
handed passenger_5 19 6
ls -l "$out"

check="$build/tests/render/bg_check_screenshot"
# Each is a lit, textured street scene: the sky at the top, thousands of colours.
for shot in junction stop_bay roundabout training_5 school_5 ambulance_5 passenger_5; do
  "$check" "$out/$shot.png" "640,5=148,188,236~40" "colours>=3000"
done
