#!/usr/bin/env bash
# Builds toru (installing what it needs) and runs the main job.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
mkdir -p out
./build/bin/toru run -o out/new.dxf
./build/bin/toru info out/new.dxf
echo "wrote out/new.dxf"
