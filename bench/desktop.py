#!/usr/bin/env python3
"""The desktop program as it runs on a display: its cost when idle, and its
speed of conversion against dxf2zrg's on the same drawing.

Under its own Xvfb (and, with --wm, a window manager such as openbox):

1. Idle: starts dxf_zrg, lets it settle, then measures the CPU time that it
   and the X server use over --idle seconds (goal: under 1 % of a core each).
2. Conversion: generates a drawing of --size MB, times dxf2zrg on it, then
   converts it through the desktop program's own dialogs (F2, the name,
   Enter, Enter, driven with xdotool) and times it from the last key to the
   moment the finished ZRG file is closed, --reps times each; medians.

Needs Xvfb and xdotool (scripts/install-deps.sh). bench/desktop.sh builds
what it needs and calls this script. Standard library only.
"""

import argparse
import ctypes
import glob
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HZ = os.sysconf("SC_CLK_TCK")


def parse_args():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default="build/release", help="release build directory")
    p.add_argument("--gen", default="build/bench/bench/gen_dxf", help="the drawing generator")
    p.add_argument("--data", default=None, help="where the drawing is kept (default BUILD/data)")
    p.add_argument("--size", type=int, default=200, help="drawing size in MB")
    p.add_argument("--flat", action="store_true", help="a drawing without INSERTs in ENTITIES")
    p.add_argument("--reps", type=int, default=3)
    p.add_argument("--idle", type=float, default=10.0, help="seconds of idle measurement")
    p.add_argument("--wm", default=None, help="a window manager to run, e.g. openbox")
    p.add_argument("--no-convert", action="store_true", help="measure the idle cost only")
    p.add_argument("--core", type=int, default=os.cpu_count() - 1,
                   help="the core both converters run on (default: the last one)")
    return p.parse_args()


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / HZ  # utime + stime


class Display:
    def __init__(self, wm):
        r, w = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24",
                                        "-nolisten", "tcp"], pass_fds=(w,), stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            c = os.read(r, 1)
            if not c:
                break
            number += c
        os.close(r)
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        self.wm = None
        if wm:
            self.wm = subprocess.Popen([wm], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1.0)

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True, text=True).stdout

    def focus(self, title):
        self.xdotool("search", "--sync", "--name", title, "windowfocus", "--sync")

    def close(self):
        for p in (self.wm, self.server):
            if p:
                p.terminate()
                p.wait()


class CloseWatch:
    """inotify on a directory: waits until a file in it is closed after
    writing and the ZRG header's length (offset 24) equals the file's size."""

    IN_CLOSE_WRITE = 0x8

    def __init__(self, directory):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init()
        self.directory = directory
        self.libc.inotify_add_watch(self.fd, directory.encode(), self.IN_CLOSE_WRITE)

    def wait_finished(self, timeout=600):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            data = os.read(self.fd, 4096)
            pos = 0
            while pos < len(data):
                _, _, _, length = struct.unpack_from("iIII", data, pos)
                name = data[pos + 16:pos + 16 + length].rstrip(b"\0").decode()
                pos += 16 + length
                if not name.lower().endswith(".zrg"):
                    continue
                path = os.path.join(self.directory, name)
                try:
                    with open(path, "rb") as f:
                        f.seek(24)
                        stored = struct.unpack("<I", f.read(4))[0]
                    if stored == os.path.getsize(path):
                        return time.monotonic()
                except (OSError, struct.error):
                    pass
        raise TimeoutError("the desktop program did not finish")


def pinned(core, cmd):
    return (["taskset", "-c", str(core)] if core is not None else []) + cmd


def start_desktop(build, display, directory, core=None):
    program = subprocess.Popen(pinned(core, [os.path.join(build, "shell", "dxf_zrg"), directory]),
                               env=display.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    display.xdotool("search", "--sync", "--name", "DXF-->ZRG")
    time.sleep(1.0)
    return program


def measure_idle(args, display):
    scratch = tempfile.mkdtemp()
    program = start_desktop(args.build, display, scratch)
    time.sleep(1.0)
    a0, x0 = cpu_seconds(program.pid), cpu_seconds(display.server.pid)
    time.sleep(args.idle)
    a1, x1 = cpu_seconds(program.pid), cpu_seconds(display.server.pid)
    program.terminate()
    program.wait()
    shutil.rmtree(scratch)
    return 100 * (a1 - a0) / args.idle, 100 * (x1 - x0) / args.idle


def remove_targets(directory):
    for p in glob.glob(os.path.join(directory, "*")):
        if p.lower().endswith(".zrg") or p.lower().endswith(".blk"):
            os.remove(p)


def measure_conversion(args, display, drawing):
    """Median wall and CPU seconds of dxf2zrg and of dxf_zrg, run in turns
    on the same core so that a slow phase of the machine hits both."""
    directory = os.path.dirname(drawing)
    name = os.path.basename(drawing)
    cli = os.path.join(args.build, "tools", "dxf2zrg")
    program = start_desktop(args.build, display, directory, args.core)
    watch = CloseWatch(directory)
    times = {"cli": [], "cli_cpu": [], "desk": [], "desk_cpu": []}
    for _ in range(args.reps):
        remove_targets(directory)
        before = os.times()
        t0 = time.monotonic()
        subprocess.run(pinned(args.core, [cli, "-q", drawing, os.path.join(directory, name[:-3] + "ZRG")]),
                       check=True)
        times["cli"].append(time.monotonic() - t0)
        after = os.times()
        times["cli_cpu"].append(after.children_user + after.children_system
                                - before.children_user - before.children_system)

        remove_targets(directory)
        display.focus("DXF-->ZRG")
        display.xdotool("key", "F2")
        display.focus("Select source file")
        display.xdotool("type", name[:-4])
        display.xdotool("key", "Return")
        display.focus("Select target file")
        c0 = cpu_seconds(program.pid)
        t0 = time.monotonic()
        display.xdotool("key", "Return")
        t1 = watch.wait_finished()
        times["desk"].append(t1 - t0)
        times["desk_cpu"].append(cpu_seconds(program.pid) - c0)
        time.sleep(1.0)  # the command ends: its beep and status line
    program.terminate()
    program.wait()
    remove_targets(directory)
    return {k: statistics.median(v) for k, v in times.items()}


def main():
    args = parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            sys.exit("%s is not installed (scripts/install-deps.sh)" % tool)
    display = Display(args.wm)
    try:
        program, server = measure_idle(args, display)
        print("idle over %.0f s%s: dxf_zrg %.2f %% of a core, X server %.2f %%"
              % (args.idle, " under " + args.wm if args.wm else "", program, server))
        if args.no_convert:
            return
        data = args.data or os.path.join(args.build, "data")
        os.makedirs(data, exist_ok=True)
        drawing = os.path.join(data, "gen-%dMB%s" % (args.size, "-flat" if args.flat else ""), "drawing.dxf")
        if not os.path.exists(drawing):
            os.makedirs(os.path.dirname(drawing), exist_ok=True)
            subprocess.run([args.gen, drawing, str(args.size)] + (["--flat"] if args.flat else []), check=True)
        size = os.path.getsize(drawing) / 1e6
        t = measure_conversion(args, display, drawing)
        print("conversion of %.1f MB%s, median of %d: dxf2zrg %.3f s (%.3f s CPU), dxf_zrg %.3f s "
              "(%.3f s CPU), dxf_zrg / dxf2zrg %.3f (CPU %.3f)"
              % (size, " flat" if args.flat else "", args.reps, t["cli"], t["cli_cpu"], t["desk"],
                 t["desk_cpu"], t["desk"] / t["cli"], t["desk_cpu"] / t["cli_cpu"]))
    finally:
        display.close()


if __name__ == "__main__":
    main()
