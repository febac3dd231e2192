#!/usr/bin/env bash
# Runs every benchmark; "smoke" runs each once, briefly, to prove they still work.
# The renderer's benchmark draws through SDL's offscreen driver (Mesa llvmpipe); in a full run it
# runs twice, on 2 llvmpipe threads and on all cores.
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-full}"
[ -d build ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
for b in build/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "--- $b"
  if [ "$mode" = smoke ]; then
    # The renderer's smoke run: one level at 1280 x 720 on each quality and the menu, 2 threads.
    if [ "$(basename "$b")" = bench_render ]; then
      LP_NUM_THREADS=2 BUSGAME_CONTENT="$PWD/content" "$b" --benchmark_min_time=0.01 --benchmark_repetitions=1 \
        --benchmark_filter='BM_Level/mode:0/size:0/|BM_Menu'
      continue
    fi
    BUSGAME_BENCH_SMOKE=1 BUSGAME_CONTENT="$PWD/content" "$b" --benchmark_min_time=0.01 --benchmark_repetitions=1
  elif [ "$(basename "$b")" = bench_render ]; then
    for threads in 2 "$(nproc)"; do
      echo "--- LP_NUM_THREADS=$threads"
      LP_NUM_THREADS=$threads BUSGAME_CONTENT="$PWD/content" "$b"
    done
  else
    BUSGAME_CONTENT="$PWD/content" "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
  fi
done
# Whose code a headless play frame runs, counted by callgrind (about 10 s): fails when the game's
# own code costs over half of what Bullet does.
echo "--- bench/frame_split.sh"
bash bench/frame_split.sh 7
