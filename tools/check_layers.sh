#!/usr/bin/env bash
# Game folders may include only platform/ and other game folders' headers, and the standard library.
# Fails (exit 1) naming every offending include.
set -u
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
bad=0
for dir in state menu gameplay theme ads diag; do
  [ -d "$root/src/$dir" ] || continue
  while IFS= read -r line; do
    file="${line%%:*}"; rest="${line#*:}"; num="${rest%%:*}"; inc="${rest#*:}"
    target=$(echo "$inc" | sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*//')
    case "$target" in
      \"platform/*|\"state/*|\"menu/*|\"gameplay/*|\"theme/*|\"ads/*|\"diag/*) ;;
      \<*)
        name=${target#<}; name=${name%%>*}
        if ! [[ "$name" =~ ^[a-z_0-9]+$ ]]; then echo "$file:$num: $target is not a standard header"; bad=1; fi ;;
      *) echo "$file:$num: $target is outside platform/ and the game folders"; bad=1 ;;
    esac
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' "$root/src/$dir" --include='*.hpp' --include='*.cpp' --include='*.h')
done
# Library types stay in their backend folder: no platform header outside a backend folder may include them.
while IFS= read -r line; do
  echo "$line: a library header in a shared platform header"; bad=1
done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL|GL/|bullet|btBullet|Bullet|Detour|Recast|DetourCrowd|imgui|sqlite3)' "$root"/src/platform/*.hpp 2>/dev/null)
exit $bad
