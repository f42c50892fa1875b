#!/usr/bin/env bash
# Builds toru (installing what it needs) and runs the main job: the example
# drawings of examples/demo.scr (a small flat's sanitary installation, mm) and
# examples/site.scr (a sewer connection's site plan from surveyed points, m),
# written under out/ with their SVG pictures.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

root=$(pwd)
toru="$root/build/bin/toru"
out="$root/out"
mkdir -p "$out"
# A fresh settings folder of its own, so that a user's own TORU_HOME stays untouched
# and every run starts as on a new machine.
export TORU_HOME="$out/toru-home"
rm -rf "$TORU_HOME"

# The scripts name their files relative to examples/.
cd examples
"$toru" run --units mm -s demo.scr -o "$out/demo.dxf" >"$out/demo.log"
"$toru" run --units m -s site.scr -o "$out/site.dxf" >"$out/site.log"
cd "$root"

for name in demo site; do
  "$toru" render "$out/$name.dxf" -o "$out/$name.svg"
done

echo "The drawings:      $out/demo.dxf  $out/site.dxf"
echo "Their pictures:    $out/demo.svg  $out/site.svg"
echo "What toru showed:  $out/demo.log  $out/site.log"
echo "Look at a drawing: $toru info $out/demo.dxf"
