#!/usr/bin/env bash
# Installs what is missing, builds busgame and starts the game.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash tools/install-deps.sh
# A first build compiles in unity batches (about half the CPU time); an existing folder keeps its setting.
unity=()
if [ ! -f build/CMakeCache.txt ]; then unity=(-DBUSGAME_UNITY=ON); fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${unity[@]}"
cmake --build build -j "$(nproc)"
exec ./build/busgame "$@"
