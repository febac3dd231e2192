#!/usr/bin/env bash
# The game's layers, checked from the sources (tools/check_layers.sh [ROOT]):
#  - game folders include only platform/ and other game folders' headers, and the standard library;
#  - no game file includes a backend's header (platform/<backend>/...): backends are the composition
#    root's to choose, the game sees only their interfaces;
#  - no platform header outside a backend folder includes a library header;
#  - the game folders' includes and their CMake links form no cycle: each folder builds on the ones
#    below it (state under everything), so any one can be read, built and tested without those above.
# Fails (exit 1) naming every offending include, and every dependency that closes a cycle.
set -u
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
folders=(state menu gameplay theme ads diag)
bad=0

# Dependencies between game folders: deps[from,to] holds one place that shows it.
declare -A deps=()
depend() {  # from to where
  [ "$1" = "$2" ] && return
  [ -n "${deps[$1,$2]:-}" ] || deps[$1,$2]="$3"
}

for dir in "${folders[@]}"; do
  [ -d "$root/src/$dir" ] || continue
  while IFS= read -r line; do
    file="${line%%:*}"; rest="${line#*:}"; num="${rest%%:*}"; inc="${rest#*:}"
    target=$(echo "$inc" | sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*//')
    case "$target" in
      \"platform/*/*) echo "$file:$num: $target is a backend's header; game code sees only the platform interfaces"; bad=1 ;;
      \"platform/*) ;;
      \"state/*|\"menu/*|\"gameplay/*|\"theme/*|\"ads/*|\"diag/*)
        to=${target#\"}; to=${to%%/*}
        depend "$dir" "$to" "$file:$num includes $target" ;;
      \<*)
        name=${target#<}; name=${name%%>*}
        if ! [[ "$name" =~ ^[a-z_0-9]+$ ]]; then echo "$file:$num: $target is not a standard header"; bad=1; fi ;;
      *) echo "$file:$num: $target is outside platform/ and the game folders"; bad=1 ;;
    esac
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' "$root/src/$dir" --include='*.hpp' --include='*.cpp' --include='*.h')
  # The folder's library links to other game folders (bg_<folder>).
  cm="$root/src/$dir/CMakeLists.txt"
  if [ -f "$cm" ]; then
    while IFS= read -r line; do
      num="${line%%:*}"
      for to in "${folders[@]}"; do
        if [[ " ${line#*:} " =~ [[:space:]]bg_${to}[[:space:]\)] ]]; then depend "$dir" "$to" "$cm:$num links bg_$to"; fi
      done
    done < <(awk -v target="bg_$dir" '
      # Each target_link_libraries(bg_<folder> ...) call on one line, however it is wrapped, with
      # the line it starts on; comments are left out.
      { sub(/#.*/, "") }
      !open && $0 ~ "target_link_libraries\\([[:space:]]*" target "([[:space:]]|\\)|$)" { open = 1; start = NR; text = "" }
      open { text = text " " $0; if ($0 ~ /\)/) { print start ":" text; open = 0 } }' "$cm")
  fi
done

# A dependency closes a cycle when its target reaches back to its source.
declare -A reach=()
for key in "${!deps[@]}"; do reach[$key]=1; done
for k in "${folders[@]}"; do
  for i in "${folders[@]}"; do
    [ -n "${reach[$i,$k]:-}" ] || continue
    for j in "${folders[@]}"; do
      [ -n "${reach[$k,$j]:-}" ] && reach[$i,$j]=1
    done
  done
done
for from in "${folders[@]}"; do
  for to in "${folders[@]}"; do
    if [ -n "${deps[$from,$to]:-}" ] && [ -n "${reach[$to,$from]:-}" ]; then
      echo "cycle between game folders: $from depends on $to, from which $from is reached again (${deps[$from,$to]})"
      bad=1
    fi
  done
done

# Library types stay in their backend folder: no platform header outside a backend folder may include them.
while IFS= read -r line; do
  echo "$line: a library header in a shared platform header"; bad=1
done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL|GL/|bullet|btBullet|Bullet|Detour|Recast|DetourCrowd|imgui|sqlite3)' "$root"/src/platform/*.hpp 2>/dev/null)
exit $bad
