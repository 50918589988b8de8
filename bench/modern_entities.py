#!/usr/bin/env python3
"""Times dxf2zrg on the modern entities: LWPOLYLINE vertices and SPLINE spans.

Writes (and caches) modern drawings (AC1015, as CAD programs lay them out:
handles, subclass markers) and converts each several times pinned to one
core, keeping the median time and the peak resident set:

  - 1 000 000 LWPOLYLINE vertices as 1 000 polylines of 1 000 vertices (each
    held until its extrusion is known), and as one polyline of 1 000 000
    (written as it is read past the vertices held), every fourth segment
    bulged;
  - one polyline of 4 000 000 vertices, for the flat memory;
  - 100 000 SPLINE spans: 10 000 cubic splines of 13 control points, and
    1 000 000 spans for the flat memory;
  - 1 000 000 LINEs of the same layout, next to them.

  bench/modern_entities.py --dxf2zrg build/release/tools/dxf2zrg [--reps 3]

Standard library only. Prints a Markdown table.
"""
import argparse
import math
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time


def header(out):
    out.write("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n")
    out.write("0\nSECTION\n2\nENTITIES\n")


def footer(out):
    out.write("0\nENDSEC\n0\nEOF\n")


def lwpolylines(out, count, vertices, rng):
    for i in range(count):
        out.write("0\nLWPOLYLINE\n5\n%X\n100\nAcDbEntity\n8\n0\n100\nAcDbPolyline\n90\n%d\n70\n0\n"
                  % (0x100 + i, vertices))
        x0, y0 = rng.uniform(0, 1000), rng.uniform(0, 1000)
        parts = []
        for k in range(vertices):
            parts.append("10\n%.6f\n20\n%.6f\n" % (x0 + k * 0.5, y0 + (k % 7) * 0.25))
            if k % 4 == 0:
                parts.append("42\n0.25\n")
            if len(parts) > 4096:
                out.write("".join(parts))
                parts = []
        out.write("".join(parts))
        out.write("210\n0.0\n220\n0.0\n230\n1.0\n")


def splines(out, count, points, rng):
    degree = 3
    for i in range(count):
        knots = [0.0] * (degree + 1) + [float(k) for k in range(1, points - degree)] + \
            [float(points - degree)] * (degree + 1)
        out.write("0\nSPLINE\n5\n%X\n100\nAcDbEntity\n8\n0\n100\nAcDbSpline\n210\n0\n220\n0\n230\n1\n"
                  "70\n8\n71\n3\n72\n%d\n73\n%d\n74\n0\n42\n1e-10\n43\n1e-10\n"
                  % (0x100 + i, len(knots), points))
        out.write("".join("40\n%.1f\n" % k for k in knots))
        x0, y0 = rng.uniform(0, 1000), rng.uniform(0, 1000)
        for k in range(points):
            out.write("10\n%.6f\n20\n%.6f\n30\n0.0\n"
                      % (x0 + k * 5.0, y0 + 20.0 * math.sin(k * 1.3)))


def lines(out, count, rng):
    for i in range(count):
        x, y = rng.uniform(0, 1000), rng.uniform(0, 1000)
        out.write("0\nLINE\n5\n%X\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n%.6f\n20\n%.6f\n30\n0.0\n"
                  "11\n%.6f\n21\n%.6f\n31\n0.0\n" % (0x100 + i, x, y, x + 3, y + 4))


DRAWINGS = [
    # name, label, writer, units (what the count counts)
    ("lw-1000x1000", "1 000 LWPOLYLINEs of 1 000 vertices",
     lambda o, r: lwpolylines(o, 1000, 1000, r), 1_000_000, "vertices"),
    ("lw-1x1000000", "1 LWPOLYLINE of 1 000 000 vertices",
     lambda o, r: lwpolylines(o, 1, 1_000_000, r), 1_000_000, "vertices"),
    ("lw-1x4000000", "1 LWPOLYLINE of 4 000 000 vertices",
     lambda o, r: lwpolylines(o, 1, 4_000_000, r), 4_000_000, "vertices"),
    ("spline-10000x13", "10 000 cubic SPLINEs of 10 spans",
     lambda o, r: splines(o, 10_000, 13, r), 100_000, "spans"),
    ("spline-100000x13", "100 000 cubic SPLINEs of 10 spans",
     lambda o, r: splines(o, 100_000, 13, r), 1_000_000, "spans"),
    ("lines-1000000", "1 000 000 LINEs", lambda o, r: lines(o, 1_000_000, r), 1_000_000, "lines"),
]


def generate(data, name, writer):
    path = os.path.join(data, "modern-%s.dxf" % name)
    if not os.path.exists(path):
        tmp = path + ".tmp"
        with open(tmp, "w", buffering=1 << 20) as out:
            header(out)
            writer(out, random.Random(1))
            footer(out)
        os.replace(tmp, path)
    return path


def count_records(zrg):
    """The records of a ZRG file, by their length fields."""
    import struct
    n = 0
    with open(zrg, "rb") as f:
        data = f.read()
    at = 796
    while at + 16 <= len(data):
        (length,) = struct.unpack_from("<I", data, at + 12)
        if length < 90:
            break
        at += length
        n += 1
    return n


def run_once(cmd, core):
    """Wall seconds and peak RSS (KiB) of one run, as /usr/bin/time sees it."""
    with tempfile.NamedTemporaryFile("r", suffix=".rss") as rss:
        full = ["/usr/bin/time", "-f", "%M", "-o", rss.name] + cmd
        if core is not None:
            full = ["taskset", "-c", str(core)] + full
        start = time.perf_counter()
        done = subprocess.run(full, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seconds = time.perf_counter() - start
        if done.returncode != 0:
            raise SystemExit("failed: %s" % " ".join(cmd))
        return seconds, int(rss.read().strip().splitlines()[-1])


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--dxf2zrg", required=True)
    ap.add_argument("--data", default=None, help="where the drawings are kept (default: TMPDIR)")
    ap.add_argument("--reps", type=int, default=3)
    ap.add_argument("--core", type=int, default=os.cpu_count() - 1)
    ap.add_argument("--only", default="", help="comma-separated drawing names")
    args = ap.parse_args()
    data = args.data or os.path.join(tempfile.gettempdir(), "dz-bench-modern")
    os.makedirs(data, exist_ok=True)
    rows = []
    for name, label, writer, count, unit in DRAWINGS:
        if args.only and name not in args.only.split(","):
            continue
        dxf = generate(data, name, writer)
        target = os.path.join(data, "out.zrg")
        runs = []
        for _ in range(args.reps):
            if os.path.exists(target):
                os.remove(target)
            runs.append(run_once([args.dxf2zrg, "-q", dxf, target], args.core))
        seconds = statistics.median(t for t, _ in runs)
        rss = max(r for _, r in runs) / 1024
        records = count_records(target)
        mb = os.path.getsize(dxf) / 1e6
        rows.append("| %s | %.1f | %d | %.3f | %.2f M %s/s | %.0f | %.1f |" % (
            label, mb, records, seconds, count / seconds / 1e6, unit, mb / seconds, rss))
        print(rows[-1], file=sys.stderr)
    print("| drawing | MB | records | seconds | throughput | MB/s | peak RSS (MiB) |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    print("\n".join(rows))


if __name__ == "__main__":
    main()
