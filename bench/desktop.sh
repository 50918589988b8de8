#!/usr/bin/env bash
# Builds what bench/desktop.py needs (the release build's dxf_zrg and
# dxf2zrg, the bench build's drawing generator) and measures the desktop
# program: its idle cost under Xvfb, and its speed of conversion against
# dxf2zrg's. Arguments go to bench/desktop.py, e.g.
#   bench/desktop.sh --size 200 --reps 5
#   bench/desktop.sh --wm openbox --no-convert
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j 4 --target dxf_zrg dxf2zrg
cmake --preset bench >/dev/null
cmake --build --preset bench -j 4 --target gen_dxf
python3 bench/desktop.py --build build/release --gen build/bench/bench/gen_dxf "$@"
