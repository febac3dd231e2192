#!/usr/bin/env bash
# A session recorded in a real X window (Xvfb, real X events from xdotool) replays headless to
# the same end state: the game runs with --record, a person's clicks and keys play the first-run
# prompt and drive the first-run level for a while, then F9 stops the recording (and the red dot
# shows while it records); `busgame --headless --scenario` on the file must hold every
# expectation it appended. Screenshots and the recording go to $1 (default
# build-ci-artifacts/record_window_test).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=${1:-$root/build-ci-artifacts/record_window_test}
mkdir -p "$out"
out=$(cd "$out" && pwd)
W=1280 H=720
work=$(mktemp -d)
data="$work/data"
mkdir -p "$data"
log="$work/game.log"
rec="$out/window_session.scen"
xvfb_pid="" game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  cp "$log" "$out/game.log" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "record window test: FAILED: $*" >&2
  tail -n 30 "$log" >&2 || true
  exit 1
}
display=""
for n in $(seq 60 89); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "record window test: no free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 ${W}x${H}x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"
shot() { import -window root "$out/$1.png"; echo "record window test: screenshot $1.png"; }
wait_log() {  # text seconds
  local i
  for i in $(seq $(($2 * 10))); do
    grep -qF -- "$1" "$log" && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for \"$1\""
    sleep 0.1
  done
  fail "no \"$1\" in the log within $2 s"
}
key() {  # name [held seconds]
  xdotool keydown --window "$win" "$1"
  sleep "${2:-0.12}"
  xdotool keyup --window "$win" "$1"
  sleep 0.35
}

export SDL_AUDIODRIVER=dummy
rm -f "$rec"
"$build/busgame" --data-dir "$data" --geometry ${W}x${H} --windowed --log-stderr --record "$rec" \
  >"$work/stdout.log" 2>"$log" &
game_pid=$!
win=$(xdotool search --sync --onlyvisible --name '^busgame' | head -n 1)
[ -n "$win" ] || fail "no game window"
xdotool windowfocus --sync "$win" || true
wait_log "Recording to $rec" 30
wait_log "LevelZero0" 60
sleep 1
shot 01-recording
# The first-run prompt's start button, by mouse, where the layout puts it.
xy=$(python3 "$root/tests/window/ui_centre.py" "$root/content/scenes/Startup.json" /FirstRunPrompt/StartFirstLevel $W $H)
# shellcheck disable=SC2086
xdotool mousemove --window "$win" $xy
sleep 0.15
xdotool mousedown 1
sleep 0.1
xdotool mouseup 1
wait_log "Level NameGamePlayScene01" 90
sleep 2
key space
sleep 1
key Up 2.5
key Left 0.6
sleep 1
shot 02-driving
key F9
wait_log "Recording saved to $rec" 30
sleep 0.5
shot 03-stopped
kill "$game_pid"
wait "$game_pid" || true
game_pid=""
[ -s "$rec" ] || fail "no recording in $rec"
grep -q "^click " "$rec" || fail "the recording has no click"
grep -q "^key-down Up" "$rec" || fail "the recording has no key-down Up"
grep -q "^expect-position tag:Player" "$rec" || fail "the recording has no bus position"
held=$(grep -c '^expect' "$rec")
said=$("$build/busgame" --headless --scenario "$rec") || { echo "$said"; fail "the replay did not hold"; }
echo "$said"
[ "$said" = "scenario $rec: $held expectations held" ] || fail "expected $held expectations to hold"
echo "record window test: passed (a window session with real X events replays headless)"
