"""One timed run of a command, for the benchmark scripts: wall, user and
system seconds and peak resident set, through /usr/bin/time. Standard
library only."""

import subprocess
import tempfile
import time


def measure(cmd, env, core=None):
    """Wall, user and system seconds and peak RSS (KiB) of one run of cmd,
    pinned to core if one is given. A failed run raises RuntimeError."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as t:
        full = ["/usr/bin/time", "-f", "%e %U %S %M", "-o", t.name] + cmd
        if core is not None:
            full = ["taskset", "-c", str(core)] + full
        start = time.perf_counter()
        done = subprocess.run(full, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        wall = time.perf_counter() - start
        if done.returncode != 0:
            raise RuntimeError("%s failed: %s" % (" ".join(cmd), done.stderr.decode(errors="replace")))
        fields = t.read().split()
        return wall, float(fields[1]), float(fields[2]), int(fields[3])
