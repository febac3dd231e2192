#!/usr/bin/env bash
# Plays busgame in a real X window (Xvfb) with real X events only, as a person would: mouse clicks
# where the layout puts the controls for the window's size, keys held with real timing. Passes on
# what the game's log and its analytics file (analytics.jsonl in the data folder) say; screenshots
# go to the folder given as $1 (default build-ci-artifacts/window_test).
#
#   1. a fresh data folder: the first-run prompt, pressed with the mouse;
#   2. the first-run level started and driven by keyboard (Space is the start control), left with
#      the back key (Escape); its route turns at junctions and stops in a bay, which keys on a
#      timer cannot drive (the autopilot drives it to its finish, through the hit test);
#   3. the menu by keyboard only into training level 1 (Escape, then Return four times), and that
#      straight tutorial by keyboard only (the guide's OK, Space) to its finish;
#   4. the menu and the same level by mouse only (Next, the garage, Level 1, the guide's OK,
#      START) to its finish.
# With PAD=1 (or --pad) a virtual game controller, attached by the game's test hook, plays a menu
# and a level start instead.
# BUILD_DIR names the build folder (default: build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
pad=${PAD:-0}
if [ "${1:-}" = "--pad" ]; then pad=1; shift; fi
out=${1:-$root/build-ci-artifacts/window_test}
mkdir -p "$out"
out=$(cd "$out" && pwd)
W=1280 H=720
work=$(mktemp -d)
data="$work/data"
mkdir -p "$data"
log="$work/game.log"
xvfb_pid="" game_pid=""

cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  cp "$log" "$out/game.log" 2>/dev/null || true
  cp "$data/analytics.jsonl" "$out/analytics.jsonl" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "window test: FAILED: $*" >&2
  shot "failure" || true
  echo "--- last lines of the game log ---" >&2
  tail -n 30 "$log" >&2 || true
  exit 1
}

# A display nobody uses: no lock file and no socket.
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "window test: no free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 ${W}x${H}x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { cat "$work/xvfb.log" >&2; echo "window test: Xvfb did not start" >&2; exit 1; }

shot() { import -window root "$out/$1.png"; echo "window test: screenshot $1.png"; }
# Waits until the log holds TEXT (a fixed string) after line FROM of the log.
wait_log() {  # text seconds [from-line]
  local text=$1 secs=$2 from=${3:-0} i
  for i in $(seq $((secs * 10))); do
    if tail -n +"$((from + 1))" "$log" | grep -qF -- "$text"; then return 0; fi
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for \"$text\""
    sleep 0.1
  done
  fail "no \"$text\" in the log within $secs s"
}
wait_event() {  # name seconds: an analytics event of that name
  local name=$1 secs=$2 i
  for i in $(seq $((secs * 10))); do
    if [ -f "$data/analytics.jsonl" ] && grep -q "\"$name\"" "$data/analytics.jsonl"; then return 0; fi
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for the event $name"
    sleep 0.1
  done
  fail "no $name event in the analytics file within $secs s"
}
events() { grep -c "\"$1\"" "$data/analytics.jsonl" 2>/dev/null || true; }
mark() { wc -l <"$log"; }
# The window's size, then the centre of a control of a scene for that size.
centre() {  # scene path
  local geo ww wh
  geo=$(xdotool getwindowgeometry --shell "$win")
  ww=$(echo "$geo" | sed -n 's/^WIDTH=//p'); wh=$(echo "$geo" | sed -n 's/^HEIGHT=//p')
  python3 "$root/tests/window/ui_centre.py" "$root/content/scenes/$1.json" "$2" "$ww" "$wh"
}
click() {  # scene path
  local xy
  xy=$(centre "$1" "$2")
  # shellcheck disable=SC2086
  xdotool mousemove --window "$win" $xy
  sleep 0.15
  xdotool mousedown 1
  sleep 0.1
  xdotool mouseup 1
  echo "window test: clicked $2 at $xy"
}
# A full-screen ad shown since line FROM of the log is closed with a click on its close control,
# where the ad network puts it for the window's size (48 x 48 at 12 from the top-right corner,
# scaled for screens larger than 1280 x 720).
close_ad_since() {  # from-line
  tail -n +"$(($1 + 1))" "$log" | grep -qF "Mediation Show Interstitial" || return 0
  local geo ww wh
  geo=$(xdotool getwindowgeometry --shell "$win")
  ww=$(echo "$geo" | sed -n 's/^WIDTH=//p'); wh=$(echo "$geo" | sed -n 's/^HEIGHT=//p')
  local xy
  xy=$(python3 -c "w,h=$ww,$wh; dp=max(1.0,min(w/1280,h/720)); c=48*dp; print(round(w-c-12*dp+c/2), round(12*dp+c/2))")
  shot ad-before-close
  # shellcheck disable=SC2086
  xdotool mousemove --window "$win" $xy
  sleep 0.15
  xdotool mousedown 1
  sleep 0.1
  xdotool mouseup 1
  echo "window test: closed the full-screen ad at $xy"
  sleep 1
}
key() {  # name [held seconds]
  xdotool keydown --window "$win" "$1"
  sleep "${2:-0.12}"
  xdotool keyup --window "$win" "$1"
  sleep 0.35
}

export SDL_AUDIODRIVER=dummy
[ "$pad" = 1 ] && export BUSGAME_TEST_PAD="$work/pad" && mkfifo "$BUSGAME_TEST_PAD"
"$build/busgame" --data-dir "$data" --geometry ${W}x${H} --windowed --log-stderr >"$work/stdout.log" 2>"$log" &
game_pid=$!
win=$(xdotool search --sync --onlyvisible --name '^busgame' | head -n 1)
[ -n "$win" ] || fail "no game window"
xdotool windowfocus --sync "$win" || true

padpress() {  # button [held seconds]
  echo "down $1" >"$BUSGAME_TEST_PAD"
  sleep "${2:-0.15}"
  echo "up $1" >"$BUSGAME_TEST_PAD"
  sleep 0.4
}

wait_log "LevelZero0" 60
sleep 1
shot 01-first-run-prompt

if [ "$pad" = 1 ]; then
  # The controller only: A presses the focused start button of the first-run prompt, B goes back
  # from the level to the menu, A four times opens training level 1.
  grep -qF "Test controller attached" "$log" || fail "the test controller was not attached"
  from=$(mark)
  padpress a
  wait_log "Level NameGamePlayScene01" 90 "$from"
  sleep 2
  shot pad-01-first-run-level
  from=$(mark)
  padpress b
  wait_log "ScoreAmount" 60 "$from"
  sleep 1.5
  shot pad-02-menu
  for step in play mode garage; do
    padpress a
    sleep 1.2
    shot "pad-03-menu-$step"
  done
  from=$(mark)
  padpress a
  wait_log "Level NameGamePlayScene" 90 "$from"
  grep -q '"level_index":0' "$data/analytics.jsonl" || fail "no level start for training level 1"
  sleep 1
  shot pad-04-training-level-1
  echo "window test: passed (controller: first-run prompt, menu, level start); screenshots in $out"
  exit 0
fi

# 1. The first-run prompt, by mouse.
from=$(mark)
click Startup /FirstRunPrompt/StartFirstLevel
wait_log "Level NameGamePlayScene01" 90 "$from"
sleep 2
shot 02-first-run-level

# 2. The first-run level by keyboard: Space is the start control; the bus drives off.
key space
sleep 4
shot 03-first-run-driving
grep -q '"level_index":15' "$data/analytics.jsonl" || fail "no level start for the first-run level"
[ "$(events level_complete)" -eq 0 ] || fail "the first-run level completed before it was driven"
from=$(mark)
key Escape
wait_log "ScoreAmount" 60 "$from"
sleep 1.5
shot 04-first-run-left

# 3. The menu by keyboard only: Escape to the main menu, then Return four times: Play, the first
# mode, "Select levels", level 1. Then the level: the guide's OK (focused), Space for START.
from=$(mark)
key Escape
wait_log "ScoreAmount" 60 "$from"
sleep 1.5
shot 05-main-menu
for step in play mode garage; do
  key Return
  sleep 1.2
  shot "06-menu-$step"
done
launch=$(mark)
key Return
wait_event level_start 30
wait_log "Level NameGamePlayScene" 90 "$launch"
sleep 1
shot 07-training-level-1
# The garage intro hands over to the guide panel after a few seconds of game time; a full-screen
# ad shown at the launch closes with the back key.
sleep 10
if tail -n +"$((launch + 1))" "$log" | grep -qF "Mediation Show Interstitial"; then key Escape; sleep 1; fi
key Return
sleep 1
key space
sleep 3
shot 08-training-driving-by-keyboard
for _ in $(seq 120); do
  [ "$(events level_complete)" -ge 1 ] && break
  sleep 0.5
done
[ "$(events level_complete)" -ge 1 ] || fail "training level 1 did not complete by keyboard"
sleep 1
shot 09-training-complete-by-keyboard

# 4. The menu and the level by mouse only: Next opens the mode's garage, then Level 1; the guide's
# OK, then START.
launch=$(mark)
click GamePlayScene /HUD/CompletePanel/Next
wait_log "ScoreAmount" 60 "$launch"
sleep 1.5
click newmain /Canvas/tmGaragePanel/NextMode
sleep 1.2
shot 10-level-selection
click newmain /Canvas/Levelselectionpanel/Level1
wait_log "Level NameGamePlayScene" 90 "$launch"
sleep 10
close_ad_since "$launch"
click GamePlayScene /HUD/GuidePanel1/Close
sleep 1
click GamePlayScene /HUD/Controls/Start
sleep 3
shot 11-training-driving-by-mouse
before=1
for _ in $(seq 120); do
  [ "$(events level_complete)" -gt "$before" ] && break
  sleep 0.5
done
[ "$(events level_complete)" -gt "$before" ] || fail "training level 1 did not complete by mouse"
sleep 1
shot 12-training-complete-by-mouse
[ "$(grep -c '"level_start".*"level_index":0' "$data/analytics.jsonl")" -eq 2 ] || fail "expected two starts of training level 1 (level_index 0)"
echo "window test: passed (first-run level start, keyboard menu and level, mouse menu and level); screenshots in $out"
