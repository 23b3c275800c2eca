#!/usr/bin/env bash
# Blender with caches of 10^4, 10^5 and 10^6 sparks over 150 frames: bakes
# each (kept in WORK for later runs), then times the add-on in a headless
# Blender and prints a table: import, going to a frame, one Cycles render,
# Blender's peak resident memory.
#   bench/blender/blender_bench.sh [BUILD_DIR] [WORK_DIR] [COUNTS...]
# Defaults: build-test, /tmp/plix-blender-bench, 10000 100000 1000000. The
# 10^6 cache takes about 8 GB of disk.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build=${1:-build-test}
work=${2:-/tmp/plix-blender-bench}
shift $(( $# > 2 ? 2 : $# ))
counts=("$@")
((${#counts[@]})) || counts=(10000 100000 1000000)
mkdir -p "$work"
printf '| sparks in flight | cache on disk | import | go to a frame | render a frame (320x240, 8 samples) | Blender peak memory |\n'
printf '|---|---|---|---|---|---|\n'
for n in "${counts[@]}"; do
  scene="$work/sparks-$n.scene"
  # Every spark in flight from frame 30 on (see bench/scenes/million_in_flight.scene).
  cat >"$scene" <<SCENE
fps 30
frames 0 149
object Cloud
  points $n
  effect
  | PLIX_START
  | AgeMin 60
  | AgeMax 90
  | Birth $n
  | PLIX_END
SCENE
  out="$work/out-$n"
  if [[ ! -f "$out/cache/frame_000149.ply" ]]; then
    "$build/plix-sandbox" play "$scene" --out "$out" --cache ply --preview none --no-progress --force >/dev/null
  fi
  disk=$(du -sh "$out/cache" | cut -f1)
  blender -b --factory-startup --python-exit-code 1 -P "$here/blender_bench.py" -- "$out/cache" "$disk" "$n" 2>/dev/null |
    grep '^|'
done
