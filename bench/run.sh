#!/usr/bin/env bash
# Builds the benchmarks (preset bench, Release) and times dxf2zrg against the
# peer readers and the lower bounds. Arguments go to bench/run.py, e.g.
#   bench/run.sh --sizes 10,100 --reps 3
#   bench/run.sh --micro          also run the micro-benchmarks
set -euo pipefail
cd "$(dirname "$0")/.."
micro=0
args=()
for a in "$@"; do
  if [ "$a" = "--micro" ]; then micro=1; else args+=("$a"); fi
done
scripts/install-bench-deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)"
python3 bench/run.py --build build/bench "${args[@]}"
if [ "$micro" = 1 ]; then
  taskset -c "$(($(nproc) - 1))" build/bench/bench/micro_bench
fi
