#!/usr/bin/env python3
"""INSERT expansion: two builds of dxf2zrg side by side with the peer readers.

Times a build before and after a change (--before, --after) on the generated
drawings that expand blocks, next to dime, dxflib and the two lower bounds,
counts instructions with callgrind, and prints Markdown tables:

- the mixed drawing of the chosen size (5 % INSERTs, blocks nested 3 deep),
- an INSERT-heavy drawing (half of its entities INSERTs),
- what a record costs when it comes from a block, against a plain LINE,
- instructions per input byte,
- peak resident set from 10 to 400 MB, and with blocks larger than the budget,
- directory conversion with -j 1 and -j N of 32 drawings,
- the output buffer at 64 KiB and at 1 MiB (--buffer-builds A,B).

Wall-clock times are medians of --reps runs pinned to one core; on a machine
shared with other work they are indicative, the instruction counts are not.
Standard library only.

    bench/insert_bench.py --before OLD/dxf2zrg --after NEW/dxf2zrg [--build build/bench]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import timing  # noqa: E402

MB = 1e6
MiB = 1024 * 1024


def parse_args():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--before", required=True, help="dxf2zrg before the change")
    p.add_argument("--after", required=True, help="dxf2zrg after the change")
    p.add_argument("--build", default="build/bench", help="build of the bench preset (peers, gen_dxf)")
    p.add_argument("--data", default=None, help="where the drawings are cached (default BUILD/data)")
    p.add_argument("--size", type=int, default=100, help="MB of the mixed drawing")
    p.add_argument("--rss-sizes", default="10,100,400")
    p.add_argument("--reps", type=int, default=5)
    p.add_argument("--core", type=int, default=None)
    p.add_argument("--jobs", type=int, default=14)
    p.add_argument("--files", type=int, default=32)
    p.add_argument("--buffer-builds", default="", help="two dxf2zrg builds: 64 KiB and 1 MiB output buffer")
    p.add_argument("--skip", default="", help="comma-separated parts to leave out: "
                   "mixed,modern,heavy,records,callgrind,rss,jobs,buffer")
    return p.parse_args()


def gen(build, data, name, args):
    path = os.path.join(data, name)
    if not os.path.exists(path):
        print("generating %s" % path, file=sys.stderr)
        subprocess.run([os.path.join(build, "bench", "gen_dxf"), path + ".tmp"] + args, check=True)
        os.replace(path + ".tmp", path)
    return path


def run_once(cmd, core, env, fresh=None):
    """Wall seconds, user + system seconds and peak RSS (KiB) of one run."""
    if fresh and os.path.exists(fresh):
        os.remove(fresh)
    wall, user, system, rss = timing.measure(cmd, env, core)
    return wall, user + system, rss


def timed(cmd, core, env, reps, fresh=None, cpu=False):
    """Median wall seconds and the largest peak RSS; with cpu, also the median
    user + system seconds (the wall time less what the run waited for)."""
    run_once(cmd, core, env, fresh)  # page cache warm
    runs = [run_once(cmd, core, env, fresh) for _ in range(reps)]
    wall, rss = statistics.median(r[0] for r in runs), max(r[2] for r in runs)
    return (wall, rss, statistics.median(r[1] for r in runs)) if cpu else (wall, rss)


def instructions(cmd, env):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "cg.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + cmd,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        with open(out) as f:
            for line in f:
                if line.startswith(("summary:", "totals:")):
                    return int(line.split()[1])
    raise RuntimeError("no instruction count")


def table(head, rows):
    lines = ["| " + " | ".join(head) + " |", "|" + "|".join("---" if i == 0 else "---:" for i in range(len(head))) + "|"]
    lines += ["| " + " | ".join(str(c) for c in r) + " |" for r in rows]
    return "\n".join(lines)


def main():
    a = parse_args()
    build = os.path.abspath(a.build)
    data = os.path.abspath(a.data or os.path.join(build, "data"))
    os.makedirs(data, exist_ok=True)
    out = tempfile.mkdtemp(prefix="insert-bench-", dir=data)
    target = os.path.join(out, "BENCH.ZRG")
    core = a.core if a.core is not None else max(os.sched_getaffinity(0))
    env = dict(os.environ, SOURCE_DATE_EPOCH="0")
    skip = set(a.skip.split(","))
    before, after = os.path.abspath(a.before), os.path.abspath(a.after)
    conv = lambda b: (lambda f: [b, f, target])
    tools = {
        "dxf2zrg before": conv(before),
        "dxf2zrg after": conv(after),
        "dime (read model)": lambda f: [os.path.join(build, "bench", "dime_read"), f],
        "dxflib (read, callbacks)": lambda f: [os.path.join(build, "bench", "dxflib_read"), f],
        "lower bound: pairs + from_chars": lambda f: [os.path.join(build, "bench", "lower_bounds"), "parse", f],
        "lower bound: memchr line ends": lambda f: [os.path.join(build, "bench", "lower_bounds"), "lines", f],
    }
    text = []

    def compare(label, path, names):
        mb = os.path.getsize(path) / MB
        results = {}
        for n in names:
            try:
                results[n] = timed(tools[n](path), core, env, a.reps, target, cpu=True)
            except RuntimeError:
                results[n] = None  # the peer cannot read the drawing
            if n == "dxf2zrg after":
                zrg = os.path.getsize(target) / MB
        base = results["dxf2zrg after"][0]
        rows = [(n, "fails", "", "", "", "") if r is None else
                (n, "%.3f" % r[0], "%.3f" % r[2], "%.0f" % (mb / r[0]), "%.1f" % (r[1] / 1024),
                 "%.2f" % (r[0] / base)) for n, r in results.items()]
        text.append("%s (%.1f MB, %.0f MB of ZRG written):\n" % (label, mb, zrg))
        text.append(table(["tool", "seconds", "user + sys seconds", "MB/s", "peak RSS (MiB)",
                           "time / dxf2zrg after"], rows))
        text.append("")

    mixed = gen(build, data, "gen-%dMB-s1.dxf" % a.size, [str(a.size), "--seed", "1"])
    heavy = gen(build, data, "gen-10MB-s1-ins50.dxf", ["10", "--seed", "1", "--insert-share", "50"])
    if "mixed" not in skip:
        compare("Mixed drawing, %d MB" % a.size, mixed, list(tools))
    if "modern" not in skip:
        modern = gen(build, data, "gen-%dMB-s1-modern.dxf" % a.size, [str(a.size), "--seed", "1", "--modern"])
        compare("Modern drawing, %d MB (`gen_dxf --modern`)" % a.size, modern, list(tools))
    if "heavy" not in skip:
        compare("INSERT-heavy drawing, 10 MB, half of the entities INSERTs", heavy,
                ["dxf2zrg before", "dxf2zrg after", "dime (read model)", "dxflib (read, callbacks)"])

    if "records" not in skip:
        lines = gen(build, data, "lines-1000000.dxf", ["--lines", "1000000"])
        inserts = gen(build, data, "inserts-100000.dxf", ["--inserts", "100000"])
        rows = []
        for name in ("dxf2zrg before", "dxf2zrg after"):
            per = {}
            for kind, path in (("LINE", lines), ("INSERT", inserts)):
                secs, _ = timed(tools[name](path), core, env, a.reps, target)
                records = (os.path.getsize(target) - 796) // 126
                per[kind] = secs / records
            rows.append((name, "%.3f" % (1e6 * per["LINE"]), "%.3f" % (1e6 * per["INSERT"]),
                         "%.2f" % (per["INSERT"] / per["LINE"])))
        text.append("A record from a block against a plain LINE record (1 000 000 LINEs; 100 000 INSERTs "
                    "of a block of ten LINEs):\n")
        text.append(table(["build", "µs per LINE record", "µs per expanded record", "ratio"], rows))
        text.append("")

    if "callgrind" not in skip and shutil.which("valgrind"):
        small = gen(build, data, "gen-10MB-s1.dxf", ["10", "--seed", "1"])
        flat = gen(build, data, "gen-10MB-s1-flat.dxf", ["10", "--seed", "1", "--flat"])
        lines_small = gen(build, data, "lines-100000.dxf", ["--lines", "100000"])
        inserts_small = gen(build, data, "inserts-10000.dxf", ["--inserts", "10000"])
        modern_small = gen(build, data, "gen-10MB-s1-modern.dxf", ["10", "--seed", "1", "--modern"])
        rows = []
        for label, path in (("10 MB mix", small), ("10 MB flat", flat), ("10 MB INSERT-heavy", heavy),
                            ("10 MB modern", modern_small),
                            ("%d MB mix" % a.size, mixed), ("100 000 LINEs", lines_small),
                            ("10 000 INSERTs of 10 LINEs", inserts_small)):
            size = os.path.getsize(path)
            counts = [instructions(tools[n](path), env) for n in ("dxf2zrg before", "dxf2zrg after")]
            records = (os.path.getsize(target) - 796) // 126
            rows.append((label, "{:,}".format(counts[0]).replace(",", " "), "{:,}".format(counts[1]).replace(",", " "),
                         "%.2f" % (counts[1] / counts[0]), "%.1f → %.1f" % (counts[0] / size, counts[1] / size)))
        bound = instructions(tools["lower bound: pairs + from_chars"](mixed), env)
        text.append("Instructions (callgrind):\n")
        text.append(table(["drawing", "before", "after", "after / before", "per input byte"], rows))
        text.append("")
        text.append("The from_chars lower bound executes %.1f instructions per byte of the %d MB mix." %
                    (bound / os.path.getsize(mixed), a.size))
        text.append("")

    if "rss" not in skip:
        rows = []
        for mb in [int(s) for s in a.rss_sizes.split(",") if s]:
            path = gen(build, data, "gen-%dMB-s1.dxf" % mb, [str(mb), "--seed", "1"])
            rss = [timed(tools[n](path), core, env, 1, target)[1] for n in ("dxf2zrg before", "dxf2zrg after")]
            rows.append(("%d MB mix" % mb, "%.1f" % (rss[0] / 1024), "%.1f" % (rss[1] / 1024)))
        big = os.path.join(data, "big-blocks.dxf")
        if not os.path.exists(big):
            write_big_blocks(big)
        rss = [timed(tools[n](big), core, env, 1, target)[1] for n in ("dxf2zrg before", "dxf2zrg after")]
        rows.append(("%.0f MB of blocks, each inserted 3 times" % (os.path.getsize(big) / MB),
                     "%.1f" % (rss[0] / 1024), "%.1f" % (rss[1] / 1024)))
        text.append("Peak resident set (MiB), default block budget:\n")
        text.append(table(["drawing", "before", "after"], rows))
        text.append("")

    if "jobs" not in skip:
        src = os.path.join(data, "jobs-in")
        os.makedirs(src, exist_ok=True)
        for i in range(a.files):
            name = os.path.join(src, "D%02d.DXF" % i)
            if not os.path.exists(name):
                shutil.copy(gen(build, data, "gen-10MB-s%d.dxf" % (i + 1), ["10", "--seed", str(i + 1)]), name)
        rows = []
        for name in ("dxf2zrg before", "dxf2zrg after"):
            b = before if name.endswith("before") else after
            secs = {}
            for j in (1, a.jobs):
                dst = tempfile.mkdtemp(dir=out)
                cmd = [b, "-q", "-j", str(j), src, dst]
                subprocess.run(cmd, check=True, env=env)  # warm
                runs = []
                for _ in range(max(1, a.reps // 2)):
                    shutil.rmtree(dst)
                    os.makedirs(dst)
                    t0 = time.perf_counter()
                    subprocess.run(cmd, check=True, env=env)
                    runs.append(time.perf_counter() - t0)
                secs[j] = statistics.median(runs)
                shutil.rmtree(dst)
            rows.append((name, "%.2f" % secs[1], "%.2f" % secs[a.jobs], "%.1f" % (secs[1] / secs[a.jobs])))
        text.append("%d drawings of 10 MB (mix, seeds 1 to %d) converted as a directory, not pinned:\n" %
                    (a.files, a.files))
        text.append(table(["build", "-j 1 (s)", "-j %d (s)" % a.jobs, "speed-up"], rows))
        text.append("")

    if "buffer" not in skip and a.buffer_builds:
        small_buf, large_buf = a.buffer_builds.split(",")
        rows = []
        for label, b in (("64 KiB", small_buf), ("1 MiB", large_buf)):
            runs = [run_once([b, mixed, target], core, env, target) for _ in range(a.reps)]
            rows.append((label, "%.3f" % statistics.median(r[0] for r in runs),
                         "%.3f" % statistics.median(r[1] for r in runs),
                         "{:,}".format(instructions([b, mixed, target], env)).replace(",", " ")))
        text.append("Output buffer, %d MB mix:\n" % a.size)
        text.append(table(["buffer", "seconds", "user + system seconds", "instructions"], rows))
        text.append("")

    shutil.rmtree(out, ignore_errors=True)
    print("\n".join(text))


def write_big_blocks(path):
    """Twelve blocks of about 2.5 MB of LINEs each, every one inserted three
    times: together far more than the default budget of decoded blocks."""
    with open(path, "w", newline="\n") as f:
        f.write("  0\nSECTION\n  2\nBLOCKS\n")
        for b in range(12):
            f.write("  0\nBLOCK\n  8\n0\n  2\nBIG%d\n 70\n0\n 10\n0.0\n 20\n0.0\n" % b)
            for i in range(30000):
                f.write("  0\nLINE\n  8\n0\n 10\n%d.250000\n 20\n%d.500000\n 11\n%d.750000\n 21\n1.000000\n"
                        % (i, b, i))
            f.write("  0\nENDBLK\n  8\n0\n")
        f.write("  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n")
        for b in range(12):
            f.write("  0\nINSERT\n  8\n0\n  2\nBIG%d\n 10\n0\n 20\n0\n 70\n3\n 44\n10\n" % b)
        f.write("  0\nENDSEC\n  0\nEOF\n")


if __name__ == "__main__":
    main()
