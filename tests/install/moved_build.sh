#!/usr/bin/env bash
# The program finds its content at run time: copied with the content beside it (a build tree),
# in the installed layout (bin/ and share/busgame/), and, with neither, it stops naming the places
# it searched. None of this may lean on the source tree or BUSGAME_CONTENT.
set -euo pipefail
busgame=${1:?usage: moved_build.sh BUSGAME}
content="$(dirname "$busgame")/content"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset BUSGAME_CONTENT
cd "$work"

mkdir -p tree usr/bin usr/share bare
cp "$busgame" tree/ && cp -r "$content" tree/content
cp "$busgame" usr/bin/ && cp -r "$content" usr/share/busgame
cp "$busgame" bare/

tree/busgame --check-scenes >tree.out
grep -q "no problems" tree.out
usr/bin/busgame --check-scenes >usr.out
grep -q "no problems" usr.out
# --content names the folder outright.
bare/busgame --content "$work/usr/share/busgame" --check-scenes >opt.out
grep -q "no problems" opt.out

if bare/busgame --check-scenes >bare.out 2>bare.err; then
  echo "a copy with no content beside it started"; exit 1
fi
grep -q "cannot find the game's content" bare.err
grep -qF "$work/bare/content" bare.err
grep -qF "$work/share/busgame" bare.err
if BUSGAME_CONTENT="$work/nowhere" tree/busgame --check-scenes 2>env.err; then
  echo "a wrong BUSGAME_CONTENT was passed over"; exit 1
fi
grep -qF "BUSGAME_CONTENT ($work/nowhere)" env.err
echo "moved build: content found next to the executable and in ../share/busgame"
