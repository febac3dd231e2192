#!/usr/bin/env bash
# Usage: check_autoplay_lines.sh AUTOPLAY_OUTPUT LEVELS
# Every level line of an autoplay run says "completed" and passed every gate of its route
# ("checkpoints N of N"); LEVELS such lines in all.
set -euo pipefail
file="$1"
want="$2"
done_lines=$(grep -c '^autoplay: level [0-9]* .*completed, route' "$file" || true)
bad=$(grep '^autoplay: level ' "$file" | grep -E 'NOT completed|checkpoints [0-9]+ of [0-9]+' |
      awk '/NOT completed/ {print; next} {n=split($0, w, " "); for (i = 1; i < n; i++) if (w[i] == "checkpoints" && w[i+1] != w[i+3]) print}' || true)
if [ -n "$bad" ]; then echo "$file: levels not completed or gates missed:"; echo "$bad"; exit 1; fi
if [ "$done_lines" -ne "$want" ]; then echo "$file: $done_lines levels completed, expected $want"; exit 1; fi
echo "$file: $done_lines levels completed, every gate of each route passed"
