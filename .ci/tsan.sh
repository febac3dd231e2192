#!/bin/sh
# ThreadSanitizer build of the ad stress test alone: rewarded events from several threads while
# the main loop pays them. Any report fails the run.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${TSAN_BUILD_DIR:-$here/build-tsan}
jobs=${TSAN_JOBS:-2}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUSGAME_TSAN=ON -DBUSGAME_BENCH=OFF \
  -DBUSGAME_WERROR=ON -DBUSGAME_UNITY=ON -DBUSGAME_DEBUG_LEVEL=1 -DBUSGAME_LINKER=gold >/dev/null
cmake --build "$build" --target ads_stress_test -j "$jobs"
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1${TSAN_OPTIONS:+ $TSAN_OPTIONS}" \
  BUSGAME_CONTENT="$here/content" "$build/tests/ads/ads_stress_test" --gtest_repeat=3
