#!/usr/bin/env bash
# Settings outlive the process: the window opens at the size the settings file gives, a run
# with --geometry does not change what is remembered, and a corrupt file is kept aside while
# the game starts with the defaults. Runs the real window through SDL's offscreen driver.
set -euo pipefail
busgame=${1:?usage: settings_restart.sh BUSGAME}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/data"
settings="$data/settings.toml"
size() { identify -format '%wx%h' "$1"; }
run() { "$busgame" --data-dir "$data" --frames 3 "$@" >/dev/null; }

# First start: the defaults, and the window's place is remembered when it closes.
run --screenshot "$work/first.png"
[ "$(size "$work/first.png")" = 1280x720 ]
grep -q '^width = 1280' "$settings"

# The player's size from the file; the file says the same after the run.
sed -i 's/^width = .*/width = 1000/; s/^height = .*/height = 600/' "$settings"
run --screenshot "$work/second.png"
[ "$(size "$work/second.png")" = 1000x600 ]
grep -q '^width = 1000' "$settings"

# The command line wins for one run only.
run --geometry 800x500 --screenshot "$work/third.png"
[ "$(size "$work/third.png")" = 800x500 ]
grep -q '^width = 1000' "$settings"
run --screenshot "$work/fourth.png"
[ "$(size "$work/fourth.png")" = 1000x600 ]

# A corrupt file: reported, kept aside byte for byte, the defaults used and written.
printf 'this is [not toml\n' >"$settings"
"$busgame" --data-dir "$data" --frames 3 --screenshot "$work/fifth.png" >/dev/null 2>"$work/err"
grep -q "could not be used" "$work/err"
kept=$(ls "$data"/settings.toml.bad-*)
[ "$(cat "$kept")" = "this is [not toml" ]
grep -qF "kept as $kept" "$work/err"
[ "$(size "$work/fifth.png")" = 1280x720 ]
grep -q '^width = 1280' "$settings"
echo "settings: kept across runs, overridden for one, a bad file kept aside"
