#!/usr/bin/env bash
# A fatal signal in the running game leaves a crash report in its data folder and says where.
set -euo pipefail
busgame=${1:?usage: crash_report.sh BUSGAME}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Enough frames to outlast the test: it ends by the signal.
"$busgame" --headless --frames 100000000 --data-dir "$work" 2>"$work/err" &
pid=$!
# The handlers are in place once the log has been opened and written to.
for _ in $(seq 300); do
  [ -s "$work/busgame.log" ] && break
  sleep 0.1
done
[ -s "$work/busgame.log" ] || { echo "the game wrote no log"; kill "$pid"; exit 1; }
kill -SEGV "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq $((128 + 11)) ] || { echo "exit status $status, not death by SIGSEGV"; cat "$work/err"; exit 1; }
report=$(ls "$work"/crash-*.txt)
grep -q "SIGSEGV" "$report"
grep -q "^Backtrace:" "$report"
grep -q "busgame" "$report"
grep -q "^Last lines of the log:" "$report"
grep -qF "a report is in $report" "$work/err"
echo "crash report: $report"
