#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (scene loader, scenario runner, command line) and runs each
# for SECONDS (default 60), then prints the executions of each. Any finding fails the run.
#   bash .ci/fuzz.sh 600     # ten minutes each
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-60}"
root=$PWD
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUSGAME_FUZZ=ON \
  -DBUSGAME_TESTS=OFF -DBUSGAME_BENCH=OFF -DBUSGAME_UNITY=ON -DBUSGAME_DEBUG_LEVEL=1 -DBUSGAME_LINKER=gold >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_scene_loader fuzz_scenario fuzz_options
work=build-fuzz/work
rm -rf "$work"
mkdir -p "$work"/{scene,scenario,options,artifacts}
export BUSGAME_CONTENT="$root/content" BUSGAME_FUZZ_TESTS="$root/tests" TMPDIR="$root/$work"

# Seeds: the real scenes, the bad ones (templates, deep nesting, huge numbers), one of every class.
cp content/scenes/*.json tests/bad_scenes/*.json tests/scenes/*.json "$work/scene/"
python3 - "$work/scene" <<'PY' 2>/dev/null || true
import json, sys
d = sys.argv[1]
open(d + "/deep.json", "w").write('{"objects":[' + '{"name":"a","children":[' * 300 + ']}' * 300 + ']}')
open(d + "/numbers.json", "w").write('{"objects":[{"name":"a","position":[1e38,-1e38,3.4e38],"rotation":[1e6,0,-1e6],'
                                     '"scale":[1e-45,0,1]}],"settings":{"ambient":[1,0,0,1],"fog":{"density":1}}}')
PY
cp tests/scenarios/*.scen tests/hostile/scenarios/*.scen "$work/scenario/" 2>/dev/null || true
printf -- '--headless\0--frames\0003' >"$work/options/a"
printf -- '--autoplay=all\0--seed=7' >"$work/options/b"
printf -- '--geometry\0001280x720\0--windowed\0--frames\0002\0--screenshot\0x.png' >"$work/options/c"
printf -- '--check-scenes\0a.json\0b.json' >"$work/options/d"
BUSGAME_FUZZ_SEED_DIR="$work/scene" ./build-fuzz/tests/fuzz/fuzz_scene_loader -runs=0 "$work/scene" >/dev/null 2>&1 || true

declare -A maxlen=([scene_loader]=1048576 [scenario]=65536 [options]=4096)
declare -A corpus=([scene_loader]=scene [scenario]=scenario [options]=options)
declare -A dict=([scene_loader]=scene [scenario]=scenario [options]=options)
summary=""
status=0
for t in scene_loader scenario options; do
  log="$work/$t.log"
  found=""
  echo "=== fuzz_$t for $secs s"
  if ! ./build-fuzz/tests/fuzz/fuzz_"$t" -max_total_time="$secs" -max_len="${maxlen[$t]}" -rss_limit_mb=2048 \
      -timeout=20 -dict="tests/fuzz/${dict[$t]}.dict" -artifact_prefix="$work/artifacts/$t-" -print_final_stats=1 \
      "$work/${corpus[$t]}" >"$log" 2>&1; then
    status=1
    found=", FINDING (see $work/artifacts)"
    tail -60 "$log"
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  summary+="fuzz_$t: $runs executions in $secs s$found"$'\n'
done
echo
echo "$summary"
ls "$work/artifacts"
exit $status
