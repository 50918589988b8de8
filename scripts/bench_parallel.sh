#!/usr/bin/env bash
# Speed-up of side-by-side directory conversion: makes 64 drawings of about
# 5 MB (lines, circles, arcs, texts and block inserts) and converts the
# directory with -j 1, 2, 4 and 8, printing a Markdown table.
#   scripts/bench_parallel.sh [BINARY] [WORKDIR]
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build/release/tools/dxf2zrg}"
work="${2:-${TMPDIR:-/tmp}/dz-bench-parallel}"
mkdir -p "$work/in"

if [ ! -f "$work/in/D63.DXF" ]; then
  python3 - "$work/in" <<'PY'
import sys, random
out = sys.argv[1]
def g(c, v): return f"{c:>3}\n{v}\n"
for f in range(64):
    rnd = random.Random(f)
    parts = [g(0, "SECTION"), g(2, "BLOCKS"), g(0, "BLOCK"), g(8, "0"), g(2, "DOOR"), g(70, 0),
             g(10, 0), g(20, 0), g(0, "LINE"), g(8, "0"), g(10, 0), g(20, 0), g(11, 1), g(21, 1),
             g(0, "ARC"), g(8, "0"), g(10, 0), g(20, 0), g(40, 1), g(50, 0), g(51, 90),
             g(0, "ENDBLK"), g(0, "ENDSEC"), g(0, "SECTION"), g(2, "ENTITIES")]
    size = 0
    while size < 5_000_000:
        x, y = rnd.uniform(-1000, 1000), rnd.uniform(-1000, 1000)
        k = rnd.random()
        if k < 0.6:
            s = g(0, "LINE") + g(8, "0") + g(10, f"{x:.6f}") + g(20, f"{y:.6f}") + g(11, f"{x+3:.6f}") + g(21, f"{y+4:.6f}")
        elif k < 0.75:
            s = g(0, "CIRCLE") + g(8, "0") + g(10, f"{x:.6f}") + g(20, f"{y:.6f}") + g(40, "2.5")
        elif k < 0.85:
            s = g(0, "ARC") + g(8, "0") + g(10, f"{x:.6f}") + g(20, f"{y:.6f}") + g(40, "2.5") + g(50, "10") + g(51, "200")
        elif k < 0.95:
            s = g(0, "TEXT") + g(8, "0") + g(10, f"{x:.6f}") + g(20, f"{y:.6f}") + g(40, "2.5") + g(1, "Room %d" % rnd.randint(1, 999))
        else:
            s = g(0, "INSERT") + g(8, "0") + g(2, "DOOR") + g(10, f"{x:.6f}") + g(20, f"{y:.6f}") + g(50, "30")
        parts.append(s)
        size += len(s)
    parts += [g(0, "ENDSEC"), g(0, "EOF")]
    with open(f"{out}/D{f:02d}.DXF", "w", newline="\n") as fh:
        fh.write("".join(parts))
PY
fi

echo "| -j | seconds | speed-up | per core |"
echo "|---:|---:|---:|---:|"
base=""
for j in 1 2 4 8; do
  rm -rf "$work/out" && mkdir -p "$work/out"
  start=$(date +%s.%N)
  "$bin" -q -j "$j" "$work/in" "$work/out"
  end=$(date +%s.%N)
  t=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
  [ -z "$base" ] && base="$t"
  awk -v j="$j" -v t="$t" -v b="$base" 'BEGIN { printf "| %d | %.2f | %.2f | %.2f |\n", j, t, b / t, b / t / j }'
done
rm -rf "$work/out"
