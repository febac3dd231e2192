#!/usr/bin/env bash
# Runs every benchmark; "smoke" runs each once, briefly, to prove they still work.
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-full}"
[ -d build ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
for b in build/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "--- $b"
  if [ "$mode" = smoke ]; then
    BUSGAME_BENCH_SMOKE=1 BUSGAME_CONTENT="$PWD/content" "$b" --benchmark_min_time=0.01 --benchmark_repetitions=1
  else
    BUSGAME_CONTENT="$PWD/content" "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
  fi
done
