#!/usr/bin/env bash
# install_test.sh BUILD_DIR WORK_DIR CPACK deb|nodeb
# Installs the build under WORK_DIR/prefix (as --prefix ~/.local would) and,
# with "deb", makes the Debian package and unpacks it into WORK_DIR/root; from
# each, plays the default scene and checks what a farm needs is there.
set -euo pipefail
build=$1 work=$2 cpack=$3 deb=$4
fail() { echo "install test: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work"

plays_from() { # ROOT BIN_DIR SHARE_DIR
  local root=$1 bin=$2 share=$3
  [[ -x "$bin/plix-sandbox" && -f "$bin/plix6.p" ]] || fail "$root: no plix-sandbox with plix6.p beside it in $bin"
  [[ -f "$share/plix6/blender/plix_cache.py" ]] || fail "$root: no Blender add-on in $share/plix6/blender"
  [[ -f "$share/plix6/examples/ring-and-comet.scene" ]] || fail "$root: no example scenes in $share/plix6/examples"
  (cd "$work" && "$bin/plix-sandbox" play --out "$root-out" --cache ply --frames 0-9 --no-progress) ||
    fail "$root: the installed program did not play the default scene"
  [[ -f "$root-out/cache/frame_000009.ply" ]] || fail "$root: the installed program wrote no cache"
  "$bin/plix-sandbox" play "$share/plix6/examples/ring-and-comet.scene" --out "$root-ring" --frames 0-4 \
    --no-progress --preview none >/dev/null || fail "$root: the installed example scene did not play"
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
[[ ! -e "$work/prefix/plix6.p" ]] || fail "a plain install put the zip's plix6.p at the prefix's root"
plays_from "$work/prefix" "$work/prefix/bin" "$work/prefix/share"
echo "install test: cmake --install --prefix plays the default scene"

if [[ "$deb" == deb ]]; then
  (cd "$work" && "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >/dev/null)
  package=$(ls "$work"/deb/plix-sandbox_*.deb)
  dpkg-deb -x "$package" "$work/root"
  plays_from "$work/root" "$work/root/usr/bin" "$work/root/usr/share"
  depends=$(dpkg-deb -f "$package" Depends)
  [[ "$depends" == *libgd3* ]] || fail "$package: its Depends do not name libgd3: $depends"
  echo "install test: $(basename "$package") unpacked plays the default scene"
fi
