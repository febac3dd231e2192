#!/usr/bin/env bash
# Usage: check_level_events.sh ANALYTICS_FILE [LEVELS]
# Every "level_start" in the analytics file is followed by exactly one "level_complete" of the same
# level before the next start; with LEVELS, that many levels were played. For runs in which every
# level is finished (the autopilot's).
set -euo pipefail
file="$1"
want="${2:-}"
open="" played=0 n=0
while IFS= read -r line; do
  n=$((n + 1))
  name=$(sed -n 's/.*"name":"\([a-z_]*\)".*/\1/p' <<<"$line")
  index=$(sed -n 's/.*"level_index":\([0-9-]*\).*/\1/p' <<<"$line")
  case "$name" in
    level_start)
      if [ -n "$open" ]; then echo "$file:$n: level $open started and never completed"; exit 1; fi
      open="$index" ;;
    level_complete)
      if [ "$open" != "$index" ]; then
        echo "$file:$n: level_complete of level $index, but the level played is '${open:-none}'"; exit 1
      fi
      open="" played=$((played + 1)) ;;
  esac
done <"$file"
if [ -n "$open" ]; then echo "$file: level $open started and never completed"; exit 1; fi
if [ -n "$want" ] && [ "$played" -ne "$want" ]; then echo "$file: $played levels played, expected $want"; exit 1; fi
echo "$file: $played levels, one level_complete each"
