#!/bin/bash
# The whole game on a 200 KB disk, played by the autopilot, twice:
#  1. an empty disk: the preferences stay small enough that it never fills, so nothing fails;
#  2. the same disk filled to the last byte once the store exists: every level still completes,
#     progress waits in memory, and the player is told once, not once per write.
# Mounting needs root (or CAP_SYS_ADMIN); without it the test is skipped (exit 77). With "quick"
# (the sanitizer builds, where a whole game takes minutes) only the full disk is played.
set -u
busgame=$1
mode=${2:-full}
mnt=$(mktemp -d)
if ! mount -t tmpfs -o size=200k,mode=0700 tmpfs "$mnt" 2>/dev/null; then
  echo "full-disk run skipped: a 200 KB tmpfs cannot be mounted here (needs root or CAP_SYS_ADMIN)"
  rmdir "$mnt"
  exit 77
fi
out=$(mktemp -d)
trap 'umount "$mnt"; rmdir "$mnt"; rm -rf "$out"' EXIT
fail() {
  echo "FAIL: $*"
  echo "--- last lines of the game's output:"
  tail -n 15 "$out/stdout" "$out/stderr"
  exit 1
}
message="Progress could not be saved: the disk is full. It will be retried."

play() {
  "$busgame" --headless --autoplay all --log-stderr --data-dir "$mnt" >"$out/stdout" 2>"$out/stderr"
  local rc=$?
  [ $rc -eq 0 ] || fail "the autopilot run exited with $rc"
  grep -q "^autoplay: 21 of 21 levels completed" "$out/stdout" || fail "not every level was completed"
}

if [ "$mode" = full ]; then
  play
  if grep -qF "Progress could not be saved" "$out/stderr"; then fail "an empty 200 KB disk filled up"; fi
  used=$(du -sk "$mnt" | cut -f1)
  echo "empty disk: every level completed, the data folder holds $used KB"
fi

rm -f "$mnt"/*
"$busgame" --headless --frames 5 --data-dir "$mnt" >/dev/null 2>&1 || fail "the game could not start on the disk"
dd if=/dev/zero of="$mnt/filler" bs=1k >/dev/null 2>&1
avail=$(df -k --output=avail "$mnt" | tail -n 1 | tr -d ' ')
[ "$avail" -eq 0 ] || fail "the disk still has $avail KB free"
play
told=$(grep -cxF "$message" "$out/stderr")
[ "$told" -eq 1 ] || fail "the player's message was logged $told times, not once"
echo "full disk: every level completed, \"$message\" logged once"
