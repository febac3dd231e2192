#!/bin/bash
# Records a scenario of raw inputs with --record, then replays the recording headless: it must
# hold every expectation it appended (the scene, the preferences, the bus's place, the events).
set -euo pipefail
game=$1 drive=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$game" --headless --scenario "$drive" --record "$dir/run.scen" >"$dir/record.out"
grep -q "recorded in $dir/run.scen" "$dir/record.out"
for want in "key-down Up" "expect-scene GamePlayScene" "expect-position tag:Player" "expect-event level_start"; do
  grep -q "^$want" "$dir/run.scen" || { echo "the recording lacks: $want"; cat "$dir/run.scen"; exit 1; }
done
held=$(grep -c '^expect' "$dir/run.scen")
out=$("$game" --headless --scenario "$dir/run.scen")
echo "$out"
[ "$out" = "scenario $dir/run.scen: $held expectations held" ]
