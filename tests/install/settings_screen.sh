#!/usr/bin/env bash
# Settings chosen on the display and controls screen outlive the process: one run changes them
# by taps and keys, the file holds them, and a second run on the same data folder shows them.
set -euo pipefail
busgame=${1:?usage: settings_screen.sh BUSGAME SCENARIO_FOLDER}
scenarios=${2:?usage: settings_screen.sh BUSGAME SCENARIO_FOLDER}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$busgame" --headless --data-dir "$work" --scenario "$scenarios/settings_screen.scen"
grep -Eq "^accelerate = ['\"]I['\"]" "$work/settings.toml"
grep -Eq "^view = ['\"]near['\"]" "$work/settings.toml"
"$busgame" --headless --data-dir "$work" --scenario "$scenarios/settings_screen_after.scen"
