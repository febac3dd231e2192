#!/usr/bin/env bash
# The committed scenes are what their generators write (tools/check_scenes_generated.sh [ROOT]):
# every tools/scenegen script that runs on its own writes into a temporary folder, and each file it
# writes must equal the one in content/scenes. A committed file that says it is generated
# ("generated_by") but that no script writes any more is stale. Fails (exit 1) naming each file.
set -u
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
scenes="$root/content/scenes"
out=$(mktemp -d "${TMPDIR:-/tmp}/scenegen-check-XXXXXX") || exit 2
trap 'rm -rf "$out"' EXIT
bad=0
for script in "$root"/tools/scenegen/*.py; do
  grep -q '^if __name__ == "__main__":' "$script" || continue
  if ! SCENEGEN_OUT="$out" python3 "$script" > "$out.log" 2>&1; then
    echo "tools/scenegen/$(basename "$script") failed:"; cat "$out.log"; bad=1
  fi
  rm -f "$out.log"
done
for file in "$out"/*.json; do
  [ -e "$file" ] || { echo "no scenegen script wrote a scene"; exit 1; }
  name=$(basename "$file")
  if [ ! -f "$scenes/$name" ]; then
    echo "content/scenes/$name is missing: run the script named in its \"generated_by\""; bad=1
  elif ! cmp -s "$file" "$scenes/$name"; then
    echo "content/scenes/$name differs from what its generator writes now (run it and commit the result):"
    diff "$scenes/$name" "$file" | head -n 10 | cut -c1-200
    bad=1
  fi
done
for committed in "$scenes"/*.json; do
  name=$(basename "$committed")
  if grep -q '"generated_by"' "$committed" && [ ! -f "$out/$name" ]; then
    echo "content/scenes/$name says it is generated, but no scenegen script writes it"; bad=1
  fi
done
[ "$bad" = 0 ] && echo "scenes: every generated scene is what its script writes"
exit $bad
