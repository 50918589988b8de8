#!/usr/bin/python3
"""Makes the README's pictures: real corpus drawings converted by dxf2zrg and
drawn from the ZRG file by `zrg render`, each next to the DXF file drawn by
ezdxf's drawing add-on with matplotlib (an independent reading of the DXF).

    scripts/readme_pictures.py [CORPUS_DIR]    (default: tests/corpus/r12)

Builds the release preset first; installs python3-ezdxf and
python3-matplotlib through scripts/install-deps.sh. Writes
docs/render_NAME_zrg.png and docs/render_NAME_dxf.png. Run it with Debian's
/usr/bin/python3, where those packages are.
"""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DRAWINGS = ["dxflib__demo", "libdxf__all_r10_entities"]
WIDTH = 800  # pixels of each picture


def run(*args):
    subprocess.run(args, check=True, cwd=ROOT)


def main():
    corpus = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "tests", "corpus", "r12")
    run("bash", "scripts/install-deps.sh", "python3-ezdxf", "python3-matplotlib")
    run("cmake", "--preset", "release")
    run("cmake", "--build", "--preset", "release", "-j", "4", "--target", "dxf2zrg", "zrg")
    import matplotlib

    matplotlib.use("Agg")
    import ezdxf
    from ezdxf.addons.drawing.matplotlib import qsave

    build = os.path.join(ROOT, "build", "release", "tools")
    env = dict(os.environ, SOURCE_DATE_EPOCH="757501500")
    with tempfile.TemporaryDirectory() as scratch:
        for name in DRAWINGS:
            dxf = os.path.join(corpus, name + ".dxf")
            zrg = os.path.join(scratch, name + ".zrg")
            subprocess.run([os.path.join(build, "dxf2zrg"), "-q", dxf, zrg], check=True, env=env)
            ours = os.path.join(ROOT, "docs", "render_%s_zrg.png" % name)
            subprocess.run([os.path.join(build, "zrg", "zrg"), "render", zrg, "-o", ours,
                            "--width", str(WIDTH)], check=True)
            doc = ezdxf.readfile(dxf)
            theirs = os.path.join(ROOT, "docs", "render_%s_dxf.png" % name)
            qsave(doc.modelspace(), theirs, bg="#FFFFFF", dpi=100, size_inches=(WIDTH / 100, WIDTH * 0.75 / 100))
            print(ours, theirs)


if __name__ == "__main__":
    main()
