#!/usr/bin/env bash
# Sets up the machine, builds the converter and the zrg inspector (nothing
# else), converts the bundled sample drawing and sums up what the ZRG file
# holds.
#   scripts/demo.sh [TARGET.ZRG]      (default: build/sample.zrg)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target dxf2zrg zrg
out="${1:-build/sample.zrg}"
./build/release/tools/dxf2zrg -q examples/sample.dxf "$out"
echo
echo "examples/sample.dxf -> $out"
dump=$(./build/release/tools/zrg/zrg dump "$out")
echo "  $(head -n 1 <<<"$dump"), drawing name $(awk '/^  DrawingName/ { print $2 }' <<<"$dump")"
awk '/^record / { sub(/^[^:]*: /, ""); sub(/ \(kind.*/, ""); count[$0]++ }
     END { for (kind in count) printf "  %4d %s\n", count[kind], kind }' <<<"$dump" | sort -k2
./build/release/tools/zrg/zrg check "$out"
echo "The whole file, record by record: build/release/tools/zrg/zrg dump $out"
