#!/usr/bin/env bash
# The installed game, as a user gets it: installs the built tree to a staging root (DESTDIR),
# copies that root elsewhere and moves the source tree's and the build's content out of reach,
# runs the installed busgame --check-scenes and a headless scenario, validates the desktop entry
# and the AppStream metainfo, then builds the Debian package and lists its files and dependencies.
# Reuses the build folder (BUILD_DIR, default build); the package lands in $1 (default: a temp folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=${1:-}
work=$(mktemp -d)
away="$work/away"
mkdir -p "$away"
restore() {
  [ -d "$away/source-content" ] && mv "$away/source-content" "$root/content"
  [ -d "$away/build-content" ] && mv "$away/build-content" "$build/content"
  rm -rf "$work"
}
trap restore EXIT

DESTDIR="$work/stage" cmake --install "$build" --prefix /usr --strip >/dev/null
# The staging root, moved: nothing may point back at where it was made.
mv "$work/stage" "$work/root"
usr="$work/root/usr"
echo "installed files:"
(cd "$work/root" && find . -type f ! -path './usr/share/busgame/*' | sort)
echo "content: $(find "$usr/share/busgame" -type f | wc -l) files in usr/share/busgame"

mkdir -p "$work/elsewhere"
cp "$root/tests/scenarios/menu_real_newmain.scen" "$work/elsewhere/"
mv "$root/content" "$away/source-content"
[ -d "$build/content" ] && mv "$build/content" "$away/build-content"
unset BUSGAME_CONTENT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
cd "$work/elsewhere"
"$usr/bin/busgame" --version
"$usr/bin/busgame" --check-scenes
# A scenario that plays the real menus by taps.
"$usr/bin/busgame" --headless --data-dir "$work/data" --scenario "$work/elsewhere/menu_real_newmain.scen"
cd "$root"
mv "$away/source-content" "$root/content"
[ -d "$away/build-content" ] && mv "$away/build-content" "$build/content"

desktop-file-validate "$usr/share/applications/busgame.desktop"
appstreamcli validate --no-net "$usr/share/metainfo/busgame.metainfo.xml"
for size in 48 64 128 256 512; do
  [ "$(identify -format '%wx%h' "$usr/share/icons/hicolor/${size}x${size}/apps/busgame.png")" = "${size}x${size}" ]
done
grep -q '^\.TH BUSGAME "6"' "$usr/share/man/man6/busgame.6"
grep -qF -- '\-\-content' "$usr/share/man/man6/busgame.6"

(cd "$build" && rm -f busgame_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$build"/busgame_*.deb)
echo "package $(basename "$deb"):"
dpkg-deb -I "$deb"
dpkg-deb -c "$deb"
# apt resolves its dependencies on this system (simulated: CI leaves the machine as it was).
apt-get install -s "$deb" | grep -E '^(Inst|Conf) busgame'
# The package's own files run too (unpacked, as apt-get would place them, minus the system).
dpkg-deb -x "$deb" "$work/unpacked"
"$work/unpacked/usr/bin/busgame" --check-scenes
if [ -n "$out" ]; then
  mkdir -p "$out"
  cp "$deb" "$out/"
fi
