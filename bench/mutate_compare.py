#!/usr/bin/env python3
"""Two builds of dxf2zrg on many mutated drawings: every exit status,
message, ZRG byte and left-over file must agree.

    bench/mutate_compare.py BEFORE/dxf2zrg AFTER/dxf2zrg SEED.dxf [SEED.dxf ...]
        [--count N] [--seed S] [--keep DIR] [-- OPTIONS...]

Each mutated drawing is a seed drawing with one to three changes to its
lines: a line left out, doubled or swapped with the next, a value replaced
(another number, a huge or tiny one, a word, blanks around it, a CR in it),
a group code changed, a comment group put in, or the file cut short. The
changes depend only on --seed. Options after -- are passed to both builds
(--block-memory 0, say). Standard library only.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

NUMBERS = [b"0", b"1", b"-1", b"0.5", b"1e3", b"-2.25", b"12345.678", b"1e-5", b"  3.0", b"4 "]
VALUES = [b"0", b"1", b"-1", b"1e308", b"-1e308", b"1e-320", b"32767", b"32768", b"-32769", b"x",
          b"", b"  7  ", b"1.5\r", b"0x10", b"nan", b"inf", b"256", b"-256", b"1000", b"99999999"]
CODES = [b"0", b"8", b"10", b"20", b"40", b"41", b"42", b"50", b"62", b"66", b"70", b"999", b"1001"]


def mutate(lines, rnd):
    lines = list(lines)
    for _ in range(rnd.randint(1, 3)):
        if len(lines) < 4:
            break
        i = rnd.randrange(len(lines) - 1)
        kind = rnd.randrange(11)
        if kind == 0:
            del lines[i]
        elif kind == 1:
            lines.insert(i, lines[i])
        elif kind == 2:
            lines[i], lines[i + 1] = lines[i + 1], lines[i]
        elif kind == 3:
            lines[i | 1] = rnd.choice(VALUES)  # a value line (odd index)
        elif kind == 4:
            lines[i & ~1] = rnd.choice(CODES)  # a code line (even index)
        elif kind == 5:
            lines[i:i] = [b"999", b"a comment"] if i % 2 == 0 else [b"a comment", b"999"]
        elif kind == 6:
            lines[i] = b" " + lines[i] + b"\t"
        elif kind == 7:
            del lines[rnd.randrange(len(lines) // 2, len(lines)):]
        else:
            # Most changes stop the R12 reader at once; these leave a drawing
            # that converts: another number where a number was.
            j = i | 1
            try:
                float(lines[j])
                lines[j] = rnd.choice(NUMBERS)
            except ValueError:
                pass
    return lines


def run(binary, options, work, dxf):
    for name in os.listdir(work):
        path = os.path.join(work, name)
        shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    src = os.path.join(work, "IN.DXF")
    with open(src, "wb") as f:
        f.write(dxf)
    env = dict(os.environ, SOURCE_DATE_EPOCH="0")
    done = subprocess.run([binary] + options + [src, os.path.join(work, "OUT.ZRG")], cwd=work,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=120)
    zrg = b""
    if os.path.exists(os.path.join(work, "OUT.ZRG")):
        with open(os.path.join(work, "OUT.ZRG"), "rb") as f:
            zrg = f.read()
    left = sorted(n for n in os.listdir(work) if n not in ("IN.DXF", "OUT.ZRG"))
    return done.returncode, done.stdout, done.stderr, zrg, left


def main():
    argv = sys.argv[1:]
    options = []
    if "--" in argv:
        options = argv[argv.index("--") + 1:]
        argv = argv[:argv.index("--")]
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("before")
    p.add_argument("after")
    p.add_argument("seeds", nargs="+")
    p.add_argument("--count", type=int, default=500)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--keep", help="where to keep the drawings that differ")
    a = p.parse_args(argv)
    rnd = random.Random(a.seed)
    seeds = []
    for path in a.seeds:
        with open(path, "rb") as f:
            seeds.append(f.read().split(b"\n"))
    differ = converted = 0
    with tempfile.TemporaryDirectory() as tmp:
        w1, w2 = os.path.join(tmp, "a"), os.path.join(tmp, "b")
        os.makedirs(w1)
        os.makedirs(w2)
        for n in range(a.count):
            dxf = b"\n".join(mutate(rnd.choice(seeds), rnd))
            # Both runs in a directory of the same name, so that paths in messages agree.
            r1 = run(os.path.abspath(a.before), options, w1, dxf)
            os.rename(w1, w1 + ".x")
            os.rename(w2, w1)
            r2 = run(os.path.abspath(a.after), options, w1, dxf)
            os.rename(w1, w2)
            os.rename(w1 + ".x", w1)
            converted += r1[0] == 0
            if r1 != r2:
                differ += 1
                print("drawing %d differs: status %d/%d" % (n, r1[0], r2[0]))
                if a.keep:
                    os.makedirs(a.keep, exist_ok=True)
                    with open(os.path.join(a.keep, "differs-%04d.dxf" % n), "wb") as f:
                        f.write(dxf)
    print("%d of %d mutated drawings differ (%d of them converted)" % (differ, a.count, converted))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
