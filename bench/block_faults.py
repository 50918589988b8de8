#!/usr/bin/env python3
"""Writes drawings with faults inside their blocks, for comparing two builds
of dxf2zrg on them (bench/compare_outputs.sh with CORPUS set to OUTDIR).

    bench/block_faults.py DRAWING OUTDIR [COUNT]

Each drawing is DRAWING with one change to a group of its BLOCKS section: a
value that is no number, a group repeated, a group left out, an undefined or
self-inserted block, a colour out of range, a comment or a blank-padded
value. The changes depend only on the drawing and their number.
"""

import os
import random
import sys


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    source, out = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 60
    with open(source, "rb") as f:
        lines = f.read().split(b"\n")
    start = lines.index(b"BLOCKS")
    end = start + lines[start:].index(b"ENDSEC")
    # Index of every code line inside the BLOCKS section.
    codes = [i for i in range(start + 1, end - 1) if (i - start) % 2 == 1]
    rnd = random.Random(1)
    os.makedirs(out, exist_ok=True)
    kinds = ["number", "repeat", "drop", "undefined", "self", "colour", "comment", "blanks"]
    for n in range(count):
        kind = kinds[n % len(kinds)]
        i = rnd.choice(codes)
        if kind in ("undefined", "self"):
            # Before an entity of a block, so that it is an entity of its own.
            while lines[i].strip() != b"0":
                i = rnd.choice(codes)
        new = list(lines)
        code = new[i].strip()
        if kind == "number":
            new[i + 1] = b"x1"
        elif kind == "repeat":
            new[i + 2:i + 2] = [new[i], new[i + 1]]
        elif kind == "drop" and code != b"0":
            del new[i:i + 2]
        elif kind == "undefined":
            new[i:i] = [b"  0", b"INSERT", b"  8", b"0", b"  2", b"NOSUCH", b" 10", b"0", b" 20", b"0"]
        elif kind == "self":
            name = next(new[k + 1] for k in range(i, start, -1) if new[k].strip() == b"2")
            new[i:i] = [b"  0", b"INSERT", b"  8", b"0", b"  2", name, b" 10", b"0", b" 20", b"0"]
        elif kind == "colour":
            new[i:i] = [b" 62", b"300"] if code != b"0" else []
        elif kind == "comment":
            new[i:i] = [b"999", b"a comment"]
        elif kind == "blanks":
            new[i + 1] = b"  " + new[i + 1] + b"  "
        with open(os.path.join(out, "fault-%02d-%s.dxf" % (n, kind)), "wb") as f:
            f.write(b"\n".join(new))


if __name__ == "__main__":
    main()
