#!/usr/bin/env bash
# expect_refusal.sh CHECK FIXTURE REGEX: the layer check must fail on the fixture and say why.
out=$(bash "$1" "$2")
rc=$?
echo "$out"
[ "$rc" = 1 ] || { echo "expected the check to fail (exit 1), got $rc"; exit 1; }
grep -qE "$3" <<<"$out" || { echo "expected a line matching: $3"; exit 1; }
