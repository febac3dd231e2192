#!/usr/bin/env bash
# Installs what is missing, builds busgame from scratch and runs every test.
#   BUILD_DIR (default build), BUSGAME_CMAKE_ARGS (extra configure flags), JOBS (default: all cores),
#   BUSGAME_UNITY (ON/OFF; default ON for a new build folder)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash tools/install-deps.sh
build="${BUILD_DIR:-build}"
jobs="${JOBS:-$(nproc)}"
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
# A new build folder compiles in unity batches (a from-scratch build in about half the CPU time);
# an existing one keeps what it was configured with, unless BUSGAME_UNITY=ON/OFF says otherwise.
unity=()
if [ -n "${BUSGAME_UNITY:-}" ]; then unity=(-DBUSGAME_UNITY="$BUSGAME_UNITY")
elif [ ! -f "$build/CMakeCache.txt" ]; then unity=(-DBUSGAME_UNITY=ON); fi
# shellcheck disable=SC2086
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUSGAME_WERROR=$werror "${unity[@]}" ${BUSGAME_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 900
