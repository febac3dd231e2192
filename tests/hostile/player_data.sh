#!/usr/bin/env bash
# A headless run (--headless, --autoplay, --scenario) without --data-dir keeps off the player's data:
# the XDG folders hold a player's progress before and are byte for byte the same after.
set -euo pipefail
busgame=$1
work=$2
rm -rf "$work"
mkdir -p "$work/tmp"
unset BUSGAME_DATA_DIR
export XDG_DATA_HOME="$work/xdg-data" XDG_STATE_HOME="$work/xdg-state" TMPDIR="$work/tmp"
mkdir -p "$XDG_STATE_HOME/busgame"
echo "a player's own log line" >"$XDG_STATE_HOME/busgame/busgame.log"
# The player's progress, written by the game itself into the player's folder.
printf 'pref int levelsUnlocked 12\npref int ScoreAmount 5000\npref int levelZero 1\nstart 0\nframes 2\n' >"$work/player.scen"
"$busgame" --headless --scenario "$work/player.scen" --data-dir "$XDG_DATA_HOME/busgame" >/dev/null

snapshot() {
  (cd "$work" && find xdg-data xdg-state | sort && find xdg-data xdg-state -type f -print0 | sort -z | xargs -0 sha256sum)
}
before=$(snapshot)

"$busgame" --headless --frames 120 >/dev/null 2>&1
"$busgame" --autoplay 2 >/dev/null 2>&1 || { echo "--autoplay 2 failed"; exit 1; }
printf 'pref int levelsUnlocked 3\nstart 0\nframes 3\nexpect-pref int levelsUnlocked 3\n' >"$work/other.scen"
"$busgame" --headless --scenario "$work/other.scen" >/dev/null

after=$(snapshot)
if [ "$before" != "$after" ]; then
  echo "the player's data changed:"
  diff <(echo "$before") <(echo "$after") || true
  exit 1
fi
# Each run's temporary folder went with it.
left=$(ls -A "$TMPDIR")
if [ -n "$left" ]; then
  echo "left behind in TMPDIR: $left"
  exit 1
fi
echo "player data untouched by three headless runs"
