#!/usr/bin/env python3
"""Times the ZRG side in bounded memory: `zrg render` of ZRG files of about
10, 100 and 400 MB to PNG (time per record), and the peak RSS of
`zrg dump --json` and `zrg check` over the same files, which must stay flat.

    bench/render_bench.py --build build/bench [--sizes 10,100,400] [--reps 3]

The ZRG files are conversions of generated drawings (bench/gen_dxf, seed 1,
with INSERTs: a DXF of 1 MB gives about 5 MB of ZRG).
"""
import argparse
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run import machine, run_once  # noqa: E402

# MB of generated DXF per MB of ZRG wanted (the 10.5 MB drawing gives 51 MB).
DXF_PER_ZRG = 10.5 / 51.0


def zrg_file(build, data, mb):
    path = os.path.join(data, "render-%dMB.zrg" % mb)
    if os.path.exists(path):
        return path
    dxf = os.path.join(data, "render-%dMB.dxf" % mb)
    subprocess.run([os.path.join(build, "bench", "gen_dxf"), dxf, str(max(1, round(mb * DXF_PER_ZRG))),
                    "--seed", "1"], check=True)
    subprocess.run([os.path.join(build, "tools", "dxf2zrg"), "-q", dxf, path], check=True,
                   env=dict(os.environ, SOURCE_DATE_EPOCH="757501500"))
    os.remove(dxf)
    return path


def records(zrg, path):
    out = subprocess.run([zrg, "check", path], check=True, capture_output=True, text=True).stdout
    return int(out.split(", ")[-1].split()[0])


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default="build/bench")
    p.add_argument("--data", default="build/bench-data")
    p.add_argument("--sizes", default="10,100,400")
    p.add_argument("--reps", type=int, default=3)
    p.add_argument("--core", type=int, default=os.cpu_count() - 1)
    args = p.parse_args()
    os.makedirs(args.data, exist_ok=True)
    zrg = os.path.join(args.build, "tools", "zrg", "zrg")
    out = os.path.join(args.data, "render-out")
    env = dict(os.environ)
    rows = []
    for mb in [int(s) for s in args.sizes.split(",")]:
        path = zrg_file(args.build, args.data, mb)
        size = os.path.getsize(path) / 1e6
        n = records(zrg, path)
        cases = [
            ("zrg render -o PNG (1024 px)", [zrg, "render", path, "-o", out + ".png"], out + ".png"),
            ("zrg render -o SVG", [zrg, "render", path, "-o", out + ".svg"], out + ".svg"),
            ("zrg dump --json", [zrg, "dump", "--json", path], None),
            ("zrg check", [zrg, "check", path], None),
        ]
        for label, cmd, fresh in cases:
            runs = [run_once(cmd, args.core, env, fresh) for _ in range(args.reps)]
            secs = statistics.median(t for t, _ in runs)
            rss = max(r for _, r in runs) / 1024
            rows.append((size, n, label, secs, rss))
            print("%.1f MB %s: %.3f s, %.1f MiB" % (size, label, secs, rss), file=sys.stderr)
    print("Machine: %s. Pinned to core %d, median of %d runs, page cache warm." % (machine(), args.core, args.reps))
    print()
    print("| ZRG file | records | command | seconds | ns / record | MB/s | peak RSS (MiB) |")
    print("|---:|---:|---|---:|---:|---:|---:|")
    for size, n, label, secs, rss in rows:
        print("| %.1f MB | %d | %s | %.3f | %.0f | %.0f | %.1f |" % (size, n, label, secs, secs / n * 1e9, size / secs, rss))


if __name__ == "__main__":
    main()
