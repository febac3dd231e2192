# The common start of the offscreen screenshot scripts, sourced by each with its arguments:
# out (the output folder $1, created, made absolute), root, build (BUILD_DIR, default build),
# SDL's offscreen video and dummy audio unless set, and a work folder removed on exit.
out=${1:?usage: $(basename "$0") OUTPUT_FOLDER}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
mkdir -p "$out"
out=$(cd "$out" && pwd)
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
