#!/usr/bin/env bash
# Whose code a headless play frame runs: one level played by the autopilot under callgrind, counted
# only inside the engine's frames and not in scene loads, then split by code (bench/frame_split.py):
# Bullet, the physics glue, the game's own code, the rest of the engine, libraries. Instruction
# counts do not drift with the machine's load as wall times do, and unlike bench_autopilot's
# rest_per_physics (every part of a frame outside the physics step over the step) they tell the
# game's code from the engine's.
# Usage: bench/frame_split.sh [level]   (default 7). Fails when the game's code is over half of
# Bullet's.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
level=${1:-7}
[ -x "$build/busgame" ] || cmake --build "$build" --target busgame >/dev/null
command -v valgrind >/dev/null || { echo "frame_split: valgrind is needed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
valgrind --tool=callgrind --dump-instr=no --callgrind-out-file="$work/cg.out" \
  --toggle-collect='bg::Engine::frame(double)' --toggle-collect='bg::Engine::applyLoadChecked*' \
  "$build/busgame" --headless --data-dir "$work/data" --autoplay "$level" >"$work/log" 2>&1 || {
  echo "frame_split: the autoplay of level $level failed" >&2; tail -20 "$work/log" >&2; exit 1; }
grep '^autoplay: level' "$work/log" || true
python3 bench/frame_split.py "$work/cg.out"
