#!/usr/bin/env python3
"""Directory conversion with -j 1 and -j N: how far side-by-side workers scale.

Generates the drawings once (gen_dxf SIZE --seed K, K = 1..FILES, the full mix
that expands INSERTs), then converts the directory with every -j of --jobs
into a fresh output directory per run, for every output place of --out (a
directory on a disk and one on a tmpfs such as /dev/shm separate the disk
from the CPU). The runs of one round go through every build, place and -j
in turn, so that a change in the machine's load spreads over all of them.
Each place gets a warm-up run first (page cache warm). Before a run the
output of the last one is removed and everything is synced, so that no run
pays for the write-back of another.

Prints a Markdown table per place: the median wall seconds of --reps runs and
the fastest run, the median user and system seconds, the speed-up of the
median wall time against the first -j (1 by default), the peak
resident set, and how many cores other work kept busy just before the runs
(from /proc/stat, over half a second), lowest and highest. Wall times on a
machine shared with other work are indicative: look at that column, repeat
when it was high, or let each run wait for a quieter moment (--idle-cores).

    bench/jobs_bench.py [--build build/bench] [--dxf2zrg BIN[,BIN2]]
                        [--jobs 1,2,4,8,14] [--out /work/tmp,/dev/shm] [--reps 5]
                        [--idle-cores 1.5]

Standard library only.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import timing  # noqa: E402


def parse_args():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default="build/bench", help="build of the bench preset (gen_dxf, dxf2zrg)")
    p.add_argument("--dxf2zrg", default=None,
                   help="dxf2zrg builds to compare, comma-separated (default: BUILD/tools/dxf2zrg)")
    p.add_argument("--data", default=None, help="where the drawings are kept (default BUILD/data/jobs-in)")
    p.add_argument("--files", type=int, default=32)
    p.add_argument("--size", type=int, default=10, help="MB per drawing")
    p.add_argument("--jobs", default="1,14", help="the -j values, comma-separated")
    p.add_argument("--out", default=None,
                   help="where the outputs go, comma-separated (default: BUILD/data and /dev/shm)")
    p.add_argument("--reps", type=int, default=5)
    p.add_argument("--idle-cores", type=float, default=0,
                   help="before each run, wait (up to --wait seconds) until the other work on the "
                   "machine leaves all but this many cores idle (0: do not wait)")
    p.add_argument("--wait", type=float, default=120)
    p.add_argument("--env", action="append", default=[],
                   help="NAME=VALUE for the converter's environment (repeatable)")
    return p.parse_args()


def table(head, rows):
    lines = ["| " + " | ".join(head) + " |", "|" + "|".join("---" if i == 0 else "---:" for i in range(len(head))) + "|"]
    lines += ["| " + " | ".join(str(c) for c in r) + " |" for r in rows]
    return "\n".join(lines)


def make_drawings(gen_dxf, data, files, size):
    os.makedirs(data, exist_ok=True)
    for k in range(1, files + 1):
        path = os.path.join(data, "D%02d.DXF" % k)
        if not os.path.exists(path):
            print("generating %s" % path, file=sys.stderr)
            subprocess.run([gen_dxf, path + ".tmp", str(size), "--seed", str(k)], check=True,
                           stdout=subprocess.DEVNULL)
            os.replace(path + ".tmp", path)
    return sorted(os.path.join(data, n) for n in os.listdir(data) if n.endswith(".DXF"))


def cpu_times():
    with open("/proc/stat") as f:
        fields = [int(x) for x in f.readline().split()[1:]]
    idle = fields[3] + fields[4]  # idle, iowait
    return sum(fields[:8]), idle


def busy_cores(seconds=0.5):
    """Cores the machine kept busy over the last moment (other work: no run is going)."""
    total0, idle0 = cpu_times()
    time.sleep(seconds)
    total1, idle1 = cpu_times()
    if total1 == total0:
        return 0.0
    return (1 - (idle1 - idle0) / (total1 - total0)) * os.cpu_count()


def wait_for_quiet(limit, wait):
    """The busy cores before a run, after waiting for them to fall below limit."""
    deadline = time.monotonic() + wait
    busy = busy_cores()
    while limit > 0 and busy > limit and time.monotonic() < deadline:
        busy = busy_cores()
    return busy


def fresh_dir(place):
    """An empty output directory in place; the one of the last run removed."""
    dst = os.path.join(place, "jobs-bench-out")
    if os.path.exists(dst):
        shutil.rmtree(dst)
    os.sync()
    os.makedirs(dst)
    return dst


def place_label(place):
    try:
        with open("/proc/mounts") as f:
            mounts = [line.split() for line in f]
    except OSError:
        return place
    real = os.path.realpath(place)
    best = max((m for m in mounts if real == m[1] or real.startswith(m[1].rstrip("/") + "/")),
               key=lambda m: len(m[1]), default=None)
    return "%s (%s)" % (place, best[2]) if best else place


def main():
    a = parse_args()
    build = os.path.abspath(a.build)
    builds = [os.path.abspath(b) for b in (a.dxf2zrg or os.path.join(build, "tools", "dxf2zrg")).split(",")]
    data = os.path.abspath(a.data or os.path.join(build, "data", "jobs-in"))
    places = [os.path.abspath(p) for p in (a.out or "%s,/dev/shm" % os.path.join(build, "data")).split(",")]
    jobs = [int(j) for j in a.jobs.split(",")]
    env = dict(os.environ, SOURCE_DATE_EPOCH="0")
    for e in a.env:
        name, _, value = e.partition("=")
        env[name] = value
    drawings = make_drawings(os.path.join(build, "bench", "gen_dxf"), data, a.files, a.size)
    if len(drawings) != a.files:
        sys.exit("%s holds %d drawings, not %d" % (data, len(drawings), a.files))
    mb = sum(os.path.getsize(d) for d in drawings) / 1e6

    for place in places:
        os.makedirs(place, exist_ok=True)
        for b in builds:  # page cache warm, and the drawings convert at all
            subprocess.run([b, "-q", "-j", str(max(jobs)), data, fresh_dir(place)], check=True, env=env)
    results = {}  # (build, place, j) -> runs
    loads = {}
    for _ in range(a.reps):
        for place in places:
            for b in builds:
                for j in jobs:
                    dst = fresh_dir(place)
                    load = wait_for_quiet(a.idle_cores, a.wait)
                    loads.setdefault((b, place, j), []).append(load)
                    results.setdefault((b, place, j), []).append(
                        timing.measure([b, "-q", "-j", str(j), data, dst], env))
    for place in places:
        shutil.rmtree(os.path.join(place, "jobs-bench-out"), ignore_errors=True)

    cores = len(os.sched_getaffinity(0))
    print("%d drawings of %d MB (%.0f MB in all; gen_dxf --seed 1 to %d), converted as a directory, "
          "%d cores, medians of %d runs:\n" % (a.files, a.size, mb, a.files, cores, a.reps))
    for place in places:
        for b in builds:
            rows = []
            base = statistics.median(r[0] for r in results[(b, place, jobs[0])])
            for j in jobs:
                runs = results[(b, place, j)]
                wall = statistics.median(r[0] for r in runs)
                load = loads[(b, place, j)]
                rows.append(("-j %d" % j, "%.2f" % wall, "%.2f" % min(r[0] for r in runs),
                             "%.2f" % statistics.median(r[1] for r in runs),
                             "%.2f" % statistics.median(r[2] for r in runs), "%.1f" % (base / wall),
                             "%.0f" % (max(r[3] for r in runs) / 1024), "%.1f to %.1f" % (min(load), max(load))))
            title = place_label(place) + (" — %s" % b if len(builds) > 1 else "")
            print(title + ":\n")
            print(table(["jobs", "wall (s)", "fastest (s)", "user (s)", "sys (s)", "speed-up vs -j %d" % jobs[0],
                         "peak RSS (MiB)", "cores busy before"], rows))
            print()


if __name__ == "__main__":
    main()
