#!/usr/bin/env python3
"""Times dxf2zrg against the peer DXF readers and the lower bounds.

Generates (and caches) drawings of about 10, 100 and 400 MB, runs every tool
on each of them several times pinned to one core, and prints a table of the
median time, the throughput, the peak resident set and each tool's time as a
multiple of dxf2zrg's. Then counts the instructions of the 10 MB conversion
with callgrind, which stays stable on a busy machine.

Standard library only. bench/run.sh builds the tools and calls this script.
"""

import argparse
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MiB = 1024 * 1024


def parse_args():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default="build/bench", help="build directory of the bench preset")
    p.add_argument("--data", default=None, help="where generated drawings are cached (default BUILD/data)")
    p.add_argument("--sizes", default="10,100,400", help="drawing sizes in MB")
    p.add_argument("--reps", type=int, default=5, help="repetitions per tool and file")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--flat", default="", help="also time drawings of these sizes without INSERTs in ENTITIES")
    p.add_argument("--crlf", action="store_true", help="generate CR LF line ends")
    p.add_argument("--core", type=int, default=None, help="the core to pin to (default: the last one)")
    p.add_argument("--tools", default="dxf2zrg,dime,dxflib,parse,lines", help="tools to time")
    p.add_argument("--no-callgrind", action="store_true")
    p.add_argument("--no-inserts", action="store_true", help="skip the cost of expanded records")
    p.add_argument("--markdown", default=None, help="also write the table to this file")
    return p.parse_args()


def generate(gen, data, size, seed, crlf, flat=False):
    name = "gen-%dMB-s%d%s%s.dxf" % (size, seed, "-crlf" if crlf else "", "-flat" if flat else "")
    path = os.path.join(data, name)
    if not os.path.exists(path):
        print("generating %s" % path, file=sys.stderr)
        tmp = path + ".tmp"
        cmd = [gen, tmp, str(size), "--seed", str(seed)] + (["--crlf"] if crlf else []) + (["--flat"] if flat else [])
        subprocess.run(cmd, check=True)
        os.replace(tmp, path)
    return path


def run_once(cmd, core, env, fresh=None):
    """Wall time in seconds and peak RSS in KiB of one run. fresh: a file that
    is removed first, untimed, so that the run writes a new file instead of
    waiting for the old one's pages to be truncated."""
    if fresh and os.path.exists(fresh):
        os.remove(fresh)
    with tempfile.NamedTemporaryFile("r", suffix=".rss") as rss:
        full = ["taskset", "-c", str(core), "/usr/bin/time", "-f", "%M", "-o", rss.name] + cmd
        start = time.perf_counter()
        done = subprocess.run(full, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        elapsed = time.perf_counter() - start
        if done.returncode != 0:
            raise RuntimeError("%s failed (%d): %s" % (" ".join(cmd), done.returncode, done.stderr.decode(errors="replace")))
        text = rss.read().strip().splitlines()
        return elapsed, int(text[-1])


def instructions(cmd, env):
    """Instructions executed by cmd, counted by callgrind."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + cmd,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        with open(out) as f:
            for line in f:
                m = re.match(r"(?:summary|totals):\s+(\d+)", line)
                if m:
                    return int(m.group(1))
    raise RuntimeError("no instruction count from callgrind")


def machine():
    cpu = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    mem = ""
    try:
        with open("/proc/meminfo") as f:
            kb = int(f.readline().split()[1])
            mem = ", %.0f GiB RAM" % (kb / MiB)
    except (OSError, ValueError, IndexError):
        pass
    compiler = subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout.splitlines()
    return "%s, %d logical CPUs%s; %s; %s" % (cpu, os.cpu_count(), mem, platform.platform(),
                                             compiler[0] if compiler else "unknown compiler")


def main():
    args = parse_args()
    build = os.path.abspath(args.build)
    data = os.path.abspath(args.data or os.path.join(build, "data"))
    os.makedirs(data, exist_ok=True)
    out_dir = os.path.join(data, "out")
    os.makedirs(out_dir, exist_ok=True)
    core = args.core if args.core is not None else max(os.sched_getaffinity(0))
    env = dict(os.environ, SOURCE_DATE_EPOCH="0")

    exe = lambda *p: os.path.join(build, *p)
    dxf2zrg = exe("tools", "dxf2zrg")
    target = os.path.join(out_dir, "BENCH.ZRG")
    tools = {
        "dxf2zrg": lambda f: [dxf2zrg, f, target],
        "dime": lambda f: [exe("bench", "dime_read"), f],
        "dxflib": lambda f: [exe("bench", "dxflib_read"), f],
        "parse": lambda f: [exe("bench", "lower_bounds"), "parse", f],
        "lines": lambda f: [exe("bench", "lower_bounds"), "lines", f],
    }
    labels = {
        "dxf2zrg": "dxf2zrg (convert to ZRG)",
        "dime": "dime (read model)",
        "dxflib": "dxflib (read, callbacks)",
        "parse": "lower bound: pairs + from_chars",
        "lines": "lower bound: memchr line ends",
    }
    wanted = [t for t in args.tools.split(",") if t]
    for t in wanted:
        if t not in tools:
            sys.exit("unknown tool %s" % t)
        if not os.access(tools[t]("x")[0], os.X_OK):
            sys.exit("%s is not built: %s" % (t, tools[t]("x")[0]))

    sizes = [int(s) for s in args.sizes.split(",") if s]
    files = [(s, generate(exe("bench", "gen_dxf"), data, s, args.seed, args.crlf)) for s in sizes]
    flat_sizes = [int(s) for s in args.flat.split(",") if s]
    flat_files = [(s, generate(exe("bench", "gen_dxf"), data, s, args.seed, args.crlf, True)) for s in flat_sizes]

    rows = []
    for size, path in files + flat_files:
        mb = os.path.getsize(path) / 1e6
        results = {}
        # Interleave the tools so that a slow phase of the machine hits all.
        samples = {t: [] for t in wanted}
        for t in wanted:
            run_once(tools[t](path), core, env, target)  # warm the page cache
        for _ in range(args.reps):
            for t in wanted:
                samples[t].append(run_once(tools[t](path), core, env, target))
        for t in wanted:
            secs = statistics.median(s for s, _ in samples[t])
            rss = max(r for _, r in samples[t])
            results[t] = (secs, rss)
        base = results.get("dxf2zrg", (None, None))[0]
        for t in wanted:
            secs, rss = results[t]
            ratio = "%.2f" % (secs / base) if base else "-"
            name = "%d MB%s" % (size, " flat" if "-flat" in path else "")
            rows.append((name, mb, labels[t], secs, mb / secs, rss / 1024, ratio))
        print("done %s" % os.path.basename(path), file=sys.stderr)

    lines = []
    lines.append("Machine: %s. Pinned to core %d, median of %d runs, page cache warm; the ZRG file of the"
                 " previous run is removed before each conversion." % (machine(), core, args.reps))
    lines.append("")
    lines.append("| file | tool | seconds | MB/s | peak RSS (MiB) | time / dxf2zrg |")
    lines.append("|---|---|---:|---:|---:|---:|")
    for size, mb, label, secs, rate, rss, ratio in rows:
        lines.append("| %s (%.1f MB) | %s | %.3f | %.0f | %.1f | %s |" % (size, mb, label, secs, rate, rss, ratio))

    if "dxf2zrg" in wanted and not args.no_inserts:
        # What a record costs when it comes from an expanded block: 1 000 000
        # LINEs against 100 000 INSERTs of a block of ten LINEs.
        costs = {}
        for kind, count in (("lines", 1000000), ("inserts", 100000)):
            path = os.path.join(data, "%s-%d.dxf" % (kind, count))
            if not os.path.exists(path):
                subprocess.run([exe("bench", "gen_dxf"), path + ".tmp", "--" + kind, str(count)], check=True)
                os.replace(path + ".tmp", path)
            run_once(tools["dxf2zrg"](path), core, env, target)
            times = [run_once(tools["dxf2zrg"](path), core, env, target) for _ in range(args.reps)]
            records = (os.path.getsize(target) - 796) // 126
            costs[kind] = (statistics.median(t for t, _ in times), max(r for _, r in times), records)
        lines.append("")
        lines.append("| drawing | records | seconds | µs per record | peak RSS (MiB) |")
        lines.append("|---|---:|---:|---:|---:|")
        for kind, label in (("lines", "1 000 000 LINEs"), ("inserts", "100 000 INSERTs of a 10-LINE block")):
            secs, rss, records = costs[kind]
            lines.append("| %s | %d | %.3f | %.3f | %.1f |" % (label, records, secs, 1e6 * secs / records, rss / 1024))
        per = {k: v[0] / v[2] for k, v in costs.items()}
        lines.append("")
        lines.append("An expanded record costs %.2f times a plain LINE record." % (per["inserts"] / per["lines"]))

    if not args.no_callgrind and shutil.which("valgrind") and files:
        size, path = min(files)
        ir = instructions(tools["dxf2zrg"](path), env)
        lines.append("")
        lines.append("callgrind, dxf2zrg on the %d MB file: %d instructions, %.1f per input byte." %
                     (size, ir, ir / os.path.getsize(path)))

    text = "\n".join(lines)
    print(text)
    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write(text + "\n")


if __name__ == "__main__":
    main()
