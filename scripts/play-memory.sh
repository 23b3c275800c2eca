#!/usr/bin/env bash
# Peak resident size of plix-sandbox play on one object of N points whose
# sparks are in flight (bench/scenes/million_in_flight.scene with its point
# count replaced), without outputs and with the PLY cache and the PNG
# preview, at 10^6 and 10^7 points, and of the studio serving five of its
# frames (where the program has the studio and curl is at hand). With 10^7
# points two frames are played (a frame's files are 0.6 GB). Prints a
# table: peak MB and bytes per spark.
# Usage: scripts/play-memory.sh [BUILD_DIR]   (default build-test)
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-build-test}/plix-sandbox"
work="$(mktemp -d)"
studio=""
trap '[ -n "$studio" ] && kill "$studio" 2>/dev/null; rm -rf "$work"' EXIT # a studio left by a failure too
trap 'exit 130' INT TERM # stopped: the same clean-up
echo "| points | outputs | frames | peak resident MB | bytes per spark |"
echo "|---|---|---|---|---|"
for points in 1000000 10000000; do
  sed "s/1000000/$points/g" bench/scenes/million_in_flight.scene > "$work/cloud.scene"
  frames=40-59
  [ "$points" -gt 1000000 ] && frames=40-41
  for outputs in "--cache none --preview none" "--cache ply --preview png"; do
    rm -rf "$work/out"
    /usr/bin/time -f "%M" -o "$work/peak" "$program" play "$work/cloud.scene" --frames "$frames" --out "$work/out" \
      $outputs --no-progress > /dev/null
    kb=$(cat "$work/peak")
    echo "| $points | $outputs | $frames | $((kb / 1024)) | $((kb * 1024 / points)) |"
  done
  if command -v curl > /dev/null && "$program" studio --help > /dev/null 2>&1; then
    "$program" studio --port 0 "$work/cloud.scene" > "$work/studio.log" 2> /dev/null &
    studio=$!
    until grep -qm1 'token=[0-9a-f]\{32\}$' "$work/studio.log"; do # the whole first line
      kill -0 "$studio" 2>/dev/null || { echo "play-memory: the studio ended before its URL" >&2; exit 1; }
      sleep 0.2
    done
    url="$(head -1 "$work/studio.log")"
    for frame in 40 41 42 43 44; do
      curl -sf -o /dev/null -H "X-Plix-Token: ${url#*token=}" "${url%/?token=*}/api/frame/$frame"
    done
    kb=$(awk '/^VmHWM/ {print $2}' "/proc/$studio/status")
    kill "$studio"
    wait "$studio" || true
    studio=""
    echo "| $points | studio, 5 frames asked | 40-44 | $((kb / 1024)) | $((kb * 1024 / points)) |"
  fi
done
