#!/usr/bin/env bash
# What the effects cost the headless game: each level played by the autopilot with the shipped
# scenes and with their effect components taken out (bench_particles' BM_Headless), each in a
# process of its own, counted by callgrind (instructions inside the autoplay run: loads, menus and
# play). Instruction counts do not drift with the machine's load as wall times do.
# Usage: bench/headless_effects.sh [level ...]   (default: one level of each mode, 2 7 12 17)
# Prints per level the two counts, the difference in percent and whether the level took the same
# game time both ways; fails when the effects cost 5 % or more anywhere.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
bench="$build/bench/bench_particles"
[ -x "$bench" ] || cmake --build "$build" --target bench_particles >/dev/null
command -v valgrind >/dev/null || { echo "headless_effects: valgrind is needed" >&2; exit 2; }
export BUSGAME_CONTENT=${BUSGAME_CONTENT:-$PWD/content}
levels=("$@")
[ ${#levels[@]} -gt 0 ] || levels=(2 7 12 17)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

count() {  # level effects -> "instructions game_seconds"
  local out="$work/cg.$1.$2"
  valgrind --tool=callgrind --toggle-collect='bg::runAutoplay*' --callgrind-out-file="$out" \
    "$bench" --benchmark_filter="BM_Headless/level:$1/effects:$2/" >"$work/log.$1.$2" 2>&1
  local ir game
  ir=$(awk '/^(summary|totals):/ { print $2; exit }' "$out")
  game=$(grep -oE 'game_s=[0-9.]+' "$work/log.$1.$2" | head -1 | cut -d= -f2)
  if grep -q "ERROR OCCURRED" "$work/log.$1.$2"; then
    echo "headless_effects: level $1 (effects $2) was not completed" >&2
    cat "$work/log.$1.$2" >&2
    exit 1
  fi
  echo "$ir $game"
}

worst=0
printf '%-6s %16s %16s %8s  %s\n' level "without effects" "with effects" "more %" "game s (without / with)"
for l in "${levels[@]}"; do
  read -r off offGame < <(count "$l" 0)
  read -r on onGame < <(count "$l" 1)
  pct=$(awk -v a="$off" -v b="$on" 'BEGIN { printf "%.2f", (b - a) * 100 / a }')
  printf '%-6s %16s %16s %8s  %s / %s\n' "$l" "$off" "$on" "$pct" "$offGame" "$onGame"
  worst=$(awk -v w="$worst" -v p="$pct" 'BEGIN { print (p > w) ? p : w }')
done
echo "headless_effects: the effects cost at most $worst % more instructions"
awk -v w="$worst" 'BEGIN { exit !(w < 5) }' || { echo "headless_effects: 5 % or more" >&2; exit 1; }
