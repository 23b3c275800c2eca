#!/usr/bin/env bash
# guide_pictures_test.sh BUILD_DIR WORK_DIR
# Makes the guide's pictures on a small scale with the real module and checks
# each strip: every picture is there, shows sparks in flight, and differs from
# its neighbours in the strip.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build=$1 work=$2
fail() { echo "guide pictures test: $*" >&2; exit 1; }
rm -rf "$work"
bash "$here/../../scripts/guide-pictures.sh" "$build" "$work" --small
strips=0
for strip in "$work"/*.strip; do
  setting=$(basename "$strip" .strip)
  previous=""
  while read -r value; do
    picture="$work/$setting-$value.png"
    [[ -s "$picture" ]] || fail "$picture is missing"
    [[ "$(head -c 8 "$picture" | od -An -c | tr -d ' ')" == '211PNG\r\n032\n' ]] || fail "$picture is not a PNG file"
    count=$(awk -v n="$setting-$value" '$1 == n {print $2}' "$work/in-flight.txt")
    [[ "${count:-0}" -gt 0 ]] || fail "$picture shows no spark in flight"
    if [[ -n "$previous" ]] && cmp -s "$previous" "$picture"; then
      fail "$picture is the same as $(basename "$previous"): the strip shows no difference"
    fi
    previous=$picture
  done <"$strip"
  strips=$((strips + 1))
done
[[ $strips -ge 7 ]] || fail "only $strips strips"
for trap in "$here"/../../examples/traps/*.scene; do
  name=$(basename "$trap" .scene)
  [[ -s "$work/trap-$name.png" && -s "$work/trap-$name-counts.png" ]] || fail "no pictures of the trap $name"
done
grep -q ',1$' "$work/parked.csv" || fail "parked.csv shows no parked spark"
echo "guide pictures test: $strips strips, each picture with sparks and unlike its neighbours"
