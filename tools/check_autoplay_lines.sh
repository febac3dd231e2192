#!/usr/bin/env bash
# Usage: check_autoplay_lines.sh AUTOPLAY_OUTPUT LEVELS
# Every level line of an autoplay run says "completed" and passed every gate of its route
# ("checkpoints N of N"); LEVELS such lines in all.
set -euo pipefail
file="$1"
want="$2"
done_lines=$(grep -c '^autoplay: level [0-9]* .*completed, route' "$file" || true)
bad=$(grep '^autoplay: level ' "$file" | while IFS= read -r line; do
  case "$line" in *"NOT completed"*) echo "$line"; continue ;; esac
  passed=$(sed -n 's/.*checkpoints \([0-9]*\) of \([0-9]*\).*/\1 \2/p' <<<"$line")
  if [ -n "$passed" ] && [ "${passed% *}" != "${passed#* }" ]; then echo "$line"; fi
done)
if [ -n "$bad" ]; then echo "$file: levels not completed or gates missed:"; echo "$bad"; exit 1; fi
if [ "$done_lines" -ne "$want" ]; then echo "$file: $done_lines levels completed, expected $want"; exit 1; fi
echo "$file: $done_lines levels completed, every gate of each route passed"
