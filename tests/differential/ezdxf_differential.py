#!/usr/bin/env python3
"""The converter against ezdxf, drawing by drawing (scripts/ezdxf_compare.py).

    ezdxf_differential.py random --dxf2zrg PATH --zrg PATH [--seeds 1-12]
    ezdxf_differential.py corpus --dxf2zrg PATH --zrg PATH --list FILE --dir DIR

random: the drawings of random_drawing.py for each seed, checked entity by
entity (each has a colour of its own). corpus: the drawings named in FILE
(one name a line, "#" comments), read from DIR, checked as a whole. Every
drawing is converted by the given dxf2zrg into a scratch directory; one line
per drawing says how it went. Exit status 0 when all agree, 1 otherwise, 77
(skipped) when ezdxf cannot be imported.
"""
import argparse
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ProcessPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
sys.path.insert(0, HERE)

try:
    import ezdxf  # noqa: F401
except ImportError:
    print("python3-ezdxf is not installed: skipped")
    sys.exit(77)

import ezdxf_compare  # noqa: E402
import random_drawing  # noqa: E402


def check(job):
    """Converts one drawing and compares; (agrees, text)."""
    kind, name, source, args = job
    with tempfile.TemporaryDirectory(prefix="dz-ezdxf-") as work:
        dxf = source
        if kind == "random":
            dxf = os.path.join(work, name)
            random_drawing.make_drawing(int(source), random_drawing.DEFAULT_ENTITIES).saveas(dxf)
        zrg = os.path.join(work, "OUT.ZRG")
        run = subprocess.run([args.dxf2zrg, "-q", dxf, zrg], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            return False, "%s: dxf2zrg failed (%d): %s" % (name, run.returncode, run.stdout)
        options = [dxf, zrg, "--zrg-tool", args.zrg, "--json", os.path.join(work, "r.json")]
        if kind == "random":
            options += ["--group-by", "color"]
        try:
            from contextlib import redirect_stdout
            import io
            out = io.StringIO()
            with redirect_stdout(out):
                status = ezdxf_compare.main(options)
        except Exception as exc:  # a failure of the check itself
            return False, "%s: the check failed: %r" % (name, exc)
        import json
        with open(os.path.join(work, "r.json")) as f:
            report = json.load(f)
        report["dxf"] = name
        return status == 0, ezdxf_compare.summary(report, failing_only=True)


def seeds(text):
    out = []
    for part in text.split(","):
        lo, _, hi = part.partition("-")
        out.extend(range(int(lo), int(hi or lo) + 1))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("what", choices=["random", "corpus"])
    ap.add_argument("--dxf2zrg", required=True)
    ap.add_argument("--zrg", required=True)
    ap.add_argument("--seeds", default="1-12")
    ap.add_argument("--list")
    ap.add_argument("--dir")
    ap.add_argument("--jobs", type=int, default=2)
    args = ap.parse_args()

    if args.what == "random":
        jobs = [("random", "random-%d.dxf" % s, str(s), args) for s in seeds(args.seeds)]
    else:
        with open(args.list) as f:
            names = [line.strip() for line in f if line.strip() and not line.startswith("#")]
        jobs = [("corpus", n, os.path.join(args.dir, n), args) for n in names]
    failed = 0
    with ProcessPoolExecutor(max_workers=args.jobs) as pool:
        for agrees, text in pool.map(check, jobs):
            print(text)
            failed += not agrees
    print("%d of %d drawings agree with ezdxf" % (len(jobs) - failed, len(jobs)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
