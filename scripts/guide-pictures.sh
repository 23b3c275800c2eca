#!/usr/bin/env bash
# Makes the pictures of docs/guide.md with the real module, through
# plix-sandbox: one strip per setting (the guide's scene with that setting at
# a few telling values, the same frame, framed alike by --view-from), the
# count charts of the traps, and a few lines of a cache.
#   scripts/guide-pictures.sh [BUILD_DIR] [OUT_DIR] [--small]
# Defaults: build, docs/guide. --small plays a quarter of the points (the
# test's run); the pictures then differ from the committed ones.
# Also: cmake --build BUILD_DIR --target guide-pictures
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$root/docs/guide}
scale=1
[[ "${3:-}" == --small ]] && scale=4
sandbox="$build/plix-sandbox"
[[ -x "$sandbox" ]] || { echo "guide-pictures: no plix-sandbox in $build: build it first" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frame=45
# Runs a command quietly; on failure says which and shows what it printed.
quiet() {
  "$@" >"$work/last.log" 2>&1 || { echo "guide-pictures: failed: $*" >&2; cat "$work/last.log" >&2; exit 1; }
}
points=$((600 / scale)) rate=$((300 / scale))

# The guide's scene: one still emitter at the origin whose sparks leave in a
# narrow cone about +Y; every strip changes one setting of it.
base() { # EXTRA_BLOCK_LINES...
  printf 'fps 30\nframes 0 89\nobject Emitter\n  points %d\n  effect\n  | PLIX_START\n' "$points"
  printf '  | %s\n' "V0Min 2" "V0Max 4" "AgeMin 20" "AgeMax 40" "Gravity 4" "Birth $rate" "ReCycle 1" \
    "SpreadMin 0" "SpreadMax 25" "$@" "PLIX_END"
}
base >"$work/base.scene"
# For each picture of a frame, the sparks in flight in it (the test's check).
: >"$out/in-flight.txt"
inFlight() { # NAME SUMMARY.json
  python3 -c 'import json, sys; print(sys.argv[1], json.load(open(sys.argv[2]))["frames"][0]["in_flight"])' "$1" "$2" \
    >>"$out/in-flight.txt"
}

# variant NAME SETS...: the base scene with the panel's edits, as a scene file.
variant() {
  local name=$1
  shift
  local sets=()
  for s in "$@"; do sets+=(--set "$s"); done
  quiet "$sandbox" panel "$work/base.scene" "${sets[@]}" --save "$work/$name.scene"
}

# picture NAME FRAMED_AS [FRAME]: frame FRAME of the variant as a picture
# (contact sheet of one cell) framed as the variant FRAMED_AS frames itself.
picture() {
  local name=$1 framed=$2 at=${3:-$frame}
  quiet "$sandbox" play "$work/$name.scene" --frames "$at-$at" --out "$work/play-$name" --preview png --no-progress \
    --force --view-from "$work/$framed.scene" --json "$work/$name.json"
  inFlight "$name" "$work/$name.json"
  cp "$work/play-$name/preview_$(printf %06d "$at")-$(printf %06d "$at").png" "$out/$name.png"
}

# strip SETTING FRAMED_AS VALUE...: one picture per value, all framed alike.
strip() {
  local setting=$1 framed=$2
  shift 2
  for value in "$@"; do variant "$setting-$value" "$setting=$value"; done
  variant "$setting-$framed" "$setting=$framed"
  for value in "$@"; do picture "$setting-$value" "$setting-$framed"; done
  printf '%s\n' "$@" >"$out/$setting.strip"
}

strip vmax 6 2.5 4 6          # V0Min 2: the speeds run from 2 up to V0Max
strip spmx 180 10 45 90 180   # SpreadMin 0: the cone's half-angle
strip agmx 80 25 40 80        # AgeMin 20: the longest lives
strip grav -2 0 4 10 -2       # downward pull (negative: upward)
strip rate $((1200 / scale)) $((60 / scale)) $((300 / scale)) $((1200 / scale))
strip sprk 0 0 20 40          # emission begins at this frame
# Recycling shows late, once the first sparks' lives are over: frame 85.
for value in 1 0; do variant "recy-$value" "recy=$value"; done
for value in 1 0; do picture "recy-$value" recy-1 85; done
printf '%s\n' 1 0 >"$out/recy.strip"

# The count over time: a whole play's counts.png.
chart() { # NAME SCENE_FILE
  quiet "$sandbox" play "$2" --out "$work/chart-$1" --preview png --no-progress --force
  cp "$work/chart-$1/counts.png" "$out/$1-counts.png"
}
for value in 1 0; do chart "recy-$value" "$work/recy-$value.scene"; done

# The traps, each a scene of its own (examples/traps/).
for trap in "$root"/examples/traps/*.scene; do
  name=$(basename "$trap" .scene)
  chart "trap-$name" "$trap"
  quiet "$sandbox" play "$trap" --out "$work/trap-$name" --preview png --no-progress --force \
    --json "$work/trap-$name.json"
  cp "$work/trap-$name/preview.png" "$out/trap-$name.png"
done

# Where parked sparks go: the first lines of a cache that keeps them.
variant avoid "avoi=0,-5,0"
quiet "$sandbox" play "$work/avoid.scene" --frames 10-10 --out "$work/avoid" --cache csv --keep-parked --preview none \
  --no-progress --force
csv="$work/avoid/cache_000010-000010.csv"
# (grep -m, not a pipe into head: head's early exit would end grep by SIGPIPE.)
{ sed -n 1,3p "$csv"; grep -m 3 ',1$' "$csv"; } >"$out/parked.csv"
echo "guide-pictures: pictures of $(ls "$out"/*.png | wc -l | tr -d ' ') kinds in $out"
