#!/usr/bin/env bash
# Builds the libFuzzer target of the scene loader with clang and runs it for SECONDS (default 60).
#   bash .ci/fuzz.sh 600     # ten minutes
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-60}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUSGAME_FUZZ=ON \
  -DBUSGAME_TESTS=OFF -DBUSGAME_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_scene_loader
mkdir -p build-fuzz/corpus
cp content/scenes/*.json tests/bad_scenes/*.json build-fuzz/corpus/ 2>/dev/null || true
BUSGAME_CONTENT="$PWD/content" ./build-fuzz/tests/fuzz/fuzz_scene_loader -max_total_time="$secs" \
  -max_len=65536 -rss_limit_mb=2048 build-fuzz/corpus
