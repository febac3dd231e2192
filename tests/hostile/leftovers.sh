#!/usr/bin/env bash
# At start the game removes what dead runs left (their temporary data folders, half-written saves)
# and nothing a live run owns; the log starts with a header and rotates at 1 MB, three files kept.
set -euo pipefail
busgame=$1
work=$2
rm -rf "$work"
mkdir -p "$work/tmp" "$work/data"
export TMPDIR="$work/tmp"
unset BUSGAME_DATA_DIR
t=$TMPDIR
fail() { echo "FAIL: $*"; exit 1; }

mkdir "$t/busgame-scenario-dead" "$t/busgame-scenario-nolock" "$t/busgame-scenario-live" "$t/busgame-scenario-fresh" "$t/other-old"
touch "$t/busgame-scenario-dead/busgame.lock" "$t/busgame-scenario-dead/prefs.sqlite3" "$t/busgame-scenario-live/busgame.lock"
touch "$t/busgame-scenario-fresh/busgame.lock"
for d in dead nolock live; do touch -d '2 hours ago' "$t/busgame-scenario-$d"; done
touch -d '2 hours ago' "$t/other-old"
# A live run holds its folder's lock: here this script does, on its own descriptor.
exec 9>"$t/busgame-scenario-live/busgame.lock"
flock 9

echo half >"$work/data/save.dat.tmp-Ab12Cd"
echo whole >"$work/data/save.dat"
"$busgame" --headless --frames 2 --data-dir "$work/data" >/dev/null

[ ! -e "$t/busgame-scenario-dead" ] || fail "a dead run's folder stayed"
[ ! -e "$t/busgame-scenario-nolock" ] || fail "an old folder without a lock stayed"
[ -d "$t/busgame-scenario-live" ] || fail "a live run's folder was removed"
[ -d "$t/busgame-scenario-fresh" ] || fail "a folder made a moment ago was removed"
[ -d "$t/other-old" ] || fail "a folder of someone else was removed"
[ ! -e "$work/data/save.dat.tmp-Ab12Cd" ] || fail "a half-written save stayed"
[ "$(cat "$work/data/save.dat")" = whole ] || fail "the save file changed"

# The header names the version, the date and the data folder.
head -1 "$work/data/busgame.log" | grep -Eq "^busgame [0-9.]+, started [0-9-]+ [0-9:]+ UTC, data folder $work/data$" ||
  fail "no header line: $(head -1 "$work/data/busgame.log")"

# A full log moves aside at start; never more than three files.
for run in 1 2 3 4; do
  head -c 1100000 /dev/zero | tr '\0' 'x' | fold -w 100 >"$work/data/busgame.log"
  "$busgame" --headless --frames 2 --data-dir "$work/data" >/dev/null
  [ "$(stat -c %s "$work/data/busgame.log")" -lt 100000 ] || fail "run $run: the full log was not rotated"
done
n=$(ls "$work/data" | grep -c '^busgame\.log')
[ "$n" -eq 3 ] || fail "$n log files kept: $(ls "$work/data")"
[ -f "$work/data/busgame.log.1" ] && [ -f "$work/data/busgame.log.2" ] || fail "rotated files missing: $(ls "$work/data")"
echo "leftovers removed, live folders kept, log rotated"
