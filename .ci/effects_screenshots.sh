#!/usr/bin/env bash
# Screenshots of the particle effects through SDL's offscreen driver: each effect of the "Effects"
# showcase, twice a moment apart (the particles must be drawn, and move: the two differ where the
# still set does not), the exhaust once more with the camera close, and exhaust, sparks and
# confetti in a real level. Saves PNGs in the folder given as $1. BUILD_DIR names the build folder
# (default: build).
set -euo pipefail
# shellcheck source=offscreen_shots.sh
source "$(dirname "$0")/offscreen_shots.sh" "$@"
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
export BUSGAME_CONTENT=${BUSGAME_CONTENT:-$root/content}
check="$build/tests/render/bg_check_screenshot"

shoot() {  # name, then the scenario lines
  local name=$1
  shift
  printf '%s\n' "$@" >"$work/$name.scen"
  mkdir -p "$work/data-$name"
  "$build/busgame" --data-dir "$work/data-$name" --geometry 1280x720 --frames 3 --quality medium \
    --scenario "$work/$name.scen" --screenshot "$out/$name.png" >/dev/null
}

effects=(exhaust dust sparks rain gate confetti festive glow)
# Seconds into each effect for the first shot: a steady stream needs a moment to fill out, a burst
# (repeated every 1.5 s by the showcase) is seen best soon after it is thrown.
waits=(1.6 0.3 0.3 0.3 0.3 0.3 0.3 0.3)
for k in "${!effects[@]}"; do
  steps=("start Effects")
  for ((i = 0; i < k; i++)); do steps+=("key Right" "frames 2"); done
  name="effect-$k-${effects[$k]}"
  shoot "$name" "${steps[@]}" "wait ${waits[$k]}"
  shoot "$name-later" "${steps[@]}" "wait $(awk "BEGIN { print ${waits[$k]} + 0.25 }")"
  "$check" "$out/$name.png" "colours>=2000"
  # Pixels that changed between the two: only particles move in the showcase's still set.
  changed=$(compare -metric AE -fuzz 4% "$out/$name.png" "$out/$name-later.png" null: 2>&1 || true)
  changed=${changed%% *}
  echo "$name: $changed pixels changed"
  if [ "${changed%.*}" -lt 150 ]; then
    echo "effects_screenshots: $name shows no moving particles ($changed pixels changed)" >&2
    exit 1
  fi
done

# The exhaust with the camera zoomed in close: puffs lying many deep over much of the view, which
# are drawn at half size and laid over the scene.
shoot effect-0-exhaust-near "start Effects" "key-down W" "wait 1.0" "key-up W" "wait 1.0"
"$check" "$out/effect-0-exhaust-near.png" "colours>=2000"

# In a level: the default bus on training level 0 driven by keys, as the solid-world scenario drives
# it: its exhaust as it pulls away; the sparks of the first hard hit when it turns right off the
# street past the first junction into the corner building, caught while they fly;
# and the confetti of a completed level.
drive=("set MenuManager.currentLevelIndex 0" "set MenuManager._index 7" "pref int SelectedLevel 0"
  "start GamePlayScene" "tap /HUD/Controls/Start" "frames 2" "key-down Up")
shoot level-exhaust "${drive[@]}" "wait 1.2"
shoot level-sparks "${drive[@]}" "wait 8" "key-down Right" \
  "within 4 expect-field /Buses/DefaultBus CollisionSparks.hits 1" "wait 0.3"
shoot level-confetti "${drive[@]}" "wait 1" "key-up Up" "enter /Buses/DefaultBus Finish" "wait 0.6"
for shot in level-exhaust level-sparks level-confetti; do "$check" "$out/$shot.png" "colours>=3000"; done
ls -l "$out"
