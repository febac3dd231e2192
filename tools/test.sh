#!/usr/bin/env bash
# Installs what is missing, builds busgame from scratch and runs every test.
#   BUILD_DIR (default build), BUSGAME_CMAKE_ARGS (extra configure flags), JOBS (default: all cores)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash tools/install-deps.sh
build="${BUILD_DIR:-build}"
jobs="${JOBS:-$(nproc)}"
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
# shellcheck disable=SC2086
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUSGAME_WERROR=$werror ${BUSGAME_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 900
