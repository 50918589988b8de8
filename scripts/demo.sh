#!/usr/bin/env bash
# Sets up the machine, builds the converter and converts the bundled sample
# drawing, then shows what the ZRG file holds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
out="${1:-build/sample.zrg}"
./build/release/tools/dxf2zrg examples/sample.dxf "$out"
echo "wrote $out ($(stat -c %s "$out") bytes)"
if [ -f build/release/tools/zrg/zrg ]; then
  ./build/release/tools/zrg/zrg dump "$out"
  ./build/release/tools/zrg/zrg check "$out"
fi
