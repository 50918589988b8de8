#!/usr/bin/env python3
"""Differential check of the geometry module against ezdxf.

    ezdxf_diff.py check PROBE      compare with ezdxf live (a ctest; exit 77
                                   when ezdxf is not installed, to be skipped)
    ezdxf_diff.py reference FILE   write the reference file that
                                   geom/ezdxf_reference_test.cpp reads

Cases come from a fixed seed. For splines (by control points, rational or
not, clamped, unclamped, wrapped periodic, knots not starting at 0, multiple
knots), for curves through fit points and for hatch arc and ellipse edges as
stored, the live check runs PROBE (geom_probe) and requires, both ways, that
every point of our polyline (and the middle of each of its segments) lies
within the tolerance of ezdxf's curve, and every point of ezdxf's curve
within the tolerance of our polyline. ezdxf's curve is its own flattening at
a twentieth of the tolerance (for splines, which its flattening keeps to
within about that distance), or points of its ellipse as close together
(for edges). For extrusions it compares the OCS axes and world points.

The reference file holds the inputs and ezdxf's own values: OCS axes and
points, curve points at given parameters, and the control points of the
fit-point interpolation; the C++ test compares them with ours without
needing ezdxf. It was made with ezdxf 0.18.1 (Debian bookworm,
python3-ezdxf) by: python3 tests/geom/ezdxf_diff.py reference
tests/geom/ezdxf_reference.txt
"""
import math
import random
import subprocess
import sys

try:
    import ezdxf
    from ezdxf.entities.boundary_paths import ArcEdge, EdgePath, EllipseEdge
    from ezdxf.lldxf.tags import Tags
    from ezdxf.lldxf.types import DXFTag, DXFVertex
    from ezdxf.math import OCS, BSpline, ConstructionEllipse, Vec3, fit_points_to_cad_cv
except ImportError:
    print("ezdxf is not installed: check skipped")
    sys.exit(77)

SEED = 20240611


def spline_cases(rng):
    """(tolerance, degree, control points, knots, weights) tuples."""
    kinds = ["clamped", "clamped-random", "unclamped", "unclamped-random", "periodic",
             "offset", "multiple", "rational"]
    cases = []
    for i in range(48):
        kind = kinds[i % len(kinds)]
        p = 1 + i % 5 if i != 47 else 9
        n = p + 1 + rng.randrange(10)
        pts = [(rng.uniform(-150, 150), rng.uniform(-150, 150)) for _ in range(n)]
        if kind == "periodic":
            pts = pts + pts[:p]  # wrapped: a closed curve
            n = len(pts)
        count = n + p + 1
        if kind in ("unclamped", "periodic"):
            knots = [float(k) for k in range(count)]
        elif kind == "unclamped-random":
            knots = sorted(rng.uniform(0, 10) for _ in range(count))
            knots[0] = 0.0
        else:
            inner = sorted(rng.uniform(0, 1) for _ in range(count - 2 * (p + 1)))
            if kind == "clamped":
                inner = [(j + 1) / (len(inner) + 1) for j in range(len(inner))]
            if kind == "multiple" and inner:
                inner = sorted(inner[: max(1, len(inner) - p + 1)] + [inner[0]] * (p - 1))
                inner = inner[: count - 2 * (p + 1)]
            knots = [0.0] * (p + 1) + inner + [1.0] * (p + 1)
            if kind == "offset":
                knots = [3.7 + 2.5 * k for k in knots]
        weights = [rng.uniform(0.3, 4.0) for _ in range(n)] if kind == "rational" or i % 7 == 3 else []
        tol = 0.1 if i % 6 == 5 else 0.01
        cases.append((tol, p, pts, knots, weights))
    return cases


def ezdxf_spline(p, pts, knots, weights):
    return BSpline([(x, y, 0.0) for x, y in pts], order=p + 1, knots=knots,
                   weights=weights or None)


def parameters(p, n, knots, count):
    """Parameters over the curve's range in the file's knot values, with
    ezdxf's for the same points (it moves a vector that does not start at
    0 onto [0, 1])."""
    first, last = knots[p], knots[n]
    ours = [first + (last - first) * j / (count - 1) for j in range(count)]
    if knots[0] == 0.0:
        return ours, ours
    k0, span = knots[0], knots[-1] - knots[0]
    return ours, [(t - k0) / span for t in ours]


def fit_cases(rng):
    """(tolerance, fit points, tangents or None)."""
    cases = []
    for i in range(14):
        m = 2 + i if i < 10 else 3 + rng.randrange(20)
        x, y, z = rng.uniform(-50, 50), rng.uniform(-50, 50), 0.0
        pts = []
        for _ in range(m):
            pts.append((x, y, z))
            a = rng.uniform(0, 2 * math.pi)
            d = rng.uniform(5, 40)
            x, y = x + d * math.cos(a), y + d * math.sin(a)
            if i % 4 == 3:
                z += rng.uniform(-10, 10)  # a 3D curve: its projection is compared
        tangents = None
        if m == 2 or i % 2:
            tangents = [(rng.uniform(-1, 1), rng.uniform(-1, 1), 0.0) for _ in range(2)]
        cases.append((0.01, pts, tangents))
    return cases


def ezdxf_fit(pts, tangents):
    return fit_points_to_cad_cv([Vec3(p) for p in pts],
                                tangents=[Vec3(t) for t in tangents] if tangents else None)


def edge_cases(rng):
    """("arc", tol, cx, cy, r, start, end, ccw) or ("ellipse", tol, cx, cy, mx, my,
    ratio, start, end, ccw); angles in degrees as stored."""
    cases = []
    for i in range(24):
        ccw = i % 2
        start, end = rng.uniform(-360, 360), rng.uniform(-360, 360)
        if i % 6 == 4:
            start, end = 0.0, 360.0
        cx, cy = rng.uniform(-100, 100), rng.uniform(-100, 100)
        if i < 12:
            cases.append(("arc", 0.01, cx, cy, rng.uniform(0.5, 200), start, end, ccw))
        else:
            a, r = rng.uniform(0, 2 * math.pi), rng.uniform(1, 150)
            cases.append(("ellipse", 0.01, cx, cy, r * math.cos(a), r * math.sin(a),
                          rng.uniform(0.05, 1.0), start, end, ccw))
    return cases


def ezdxf_edge(case, tol):
    """ezdxf's reading of the stored edge, as points of its exact ellipse
    (not of the Bézier curves its paths approximate ellipses with) close
    enough together to stay within tol / 20 of it."""
    if case[0] == "arc":
        _, _, cx, cy, r, s, e, ccw = case
        edge = ArcEdge.load_tags(Tags([DXFVertex(10, (cx, cy)), DXFTag(40, r), DXFTag(50, s),
                                       DXFTag(51, e), DXFTag(73, ccw)]))
        ellipse = ConstructionEllipse.from_arc(center=(cx, cy, 0), radius=r,
                                               start_angle=edge.start_angle,
                                               end_angle=edge.end_angle)
    else:
        _, _, cx, cy, mx, my, ratio, s, e, ccw = case
        edge = EllipseEdge.load_tags(Tags([DXFVertex(10, (cx, cy)), DXFVertex(11, (mx, my)),
                                           DXFTag(40, ratio), DXFTag(50, s), DXFTag(51, e),
                                           DXFTag(73, ccw)]))
        ellipse = edge.construction_tool()
    a = ellipse.major_axis.magnitude
    step = 4 * math.asin(math.sqrt(min(1.0, tol / 20 / (2 * a))))
    span = ellipse.param_span
    count = max(2, math.ceil(span / step) + 1)
    # ezdxf's own params() goes wrong for ends outside [0, 2π) (stored angles
    # may lie anywhere); its start and span are used instead.
    params = [ellipse.start_param + span * j / (count - 1) for j in range(count)]
    return [(v.x, v.y) for v in ellipse.vertices(params)]


def ocs_cases(rng):
    cases = [(0.0, 0.0, 1.0), (0.0, 0.0, -1.0), (1.0, 0.0, 0.0), (0.0, -1.0, 1.0)]
    limit = 1.0 / 64
    for i in range(196):
        if i % 4 == 0:  # near ±Z, on both sides of the 1/64 rule
            s = rng.choice([-1, 1])
            e = (rng.uniform(-2, 2) * limit, rng.uniform(-2, 2) * limit, s * 1.0)
        else:
            e = (rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-1, 1))
        cases.append(e)
    return [(e, rng.uniform(-50, 50), rng.uniform(-100, 100), rng.uniform(-100, 100))
            for e in cases]


def text(v):
    return repr(float(v))


def numbers(values):
    return " ".join(text(v) for v in values)


# Distances between polylines. Both run along the same curve in the same
# order, so the nearest segment is searched near the last one first; only
# when that is not close enough is the whole polyline searched.
def seg_distance(q, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    l2 = dx * dx + dy * dy
    t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((q[0] - a[0]) * dx + (q[1] - a[1]) * dy) / l2))
    return math.hypot(q[0] - a[0] - t * dx, q[1] - a[1] - t * dy)


def max_distance(points, line, limit):
    """The largest distance of a point to the polyline, and the point."""
    if len(line) == 1:
        line = line * 2
    worst, where, j = 0.0, None, 0
    for q in points:
        lo, hi = max(0, j - 3), min(len(line) - 1, j + 60)
        best, bj = min((seg_distance(q, line[k], line[k + 1]), k) for k in range(lo, hi))
        if best > limit:
            best, bj = min((seg_distance(q, line[k], line[k + 1]), k) for k in range(len(line) - 1))
        j = bj
        if best > worst:
            worst, where = best, q
    return worst, where


def probe(proc, line):
    proc.stdin.write(line + "\n")
    proc.stdin.flush()
    answer = proc.stdout.readline().split()
    if not answer or answer[0] != "points":
        raise RuntimeError("probe: " + " ".join(answer) + " for " + line[:80])
    values = [float(v) for v in answer[2:]]
    return list(zip(values[0::2], values[1::2]))


def compare(what, tol, ours, reference):
    """Both ways; reference is ezdxf's curve, flattened at tol / 20."""
    slack = tol / 20 + 1e-9
    mids = [((a[0] + b[0]) / 2, (a[1] + b[1]) / 2) for a, b in zip(ours, ours[1:])]
    d1, q1 = max_distance(ours + mids, reference, tol + slack)
    d2, q2 = max_distance(reference, ours, tol + 1e-9)
    ok = d1 <= tol + slack and d2 <= tol + 1e-9
    if not ok:
        print(f"FAIL {what}: ours to ezdxf {d1:.3g} at {q1}, ezdxf to ours {d2:.3g} at {q2}")
    return ok, d1 / tol, d2 / tol, len(ours)


def check(probe_path):
    rng = random.Random(SEED)
    proc = subprocess.Popen([probe_path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    failures = 0
    stats = []
    for i, (tol, p, pts, knots, weights) in enumerate(spline_cases(rng)):
        line = f"spline {text(tol)} {p} {len(pts)} {len(knots)} {len(weights)} "
        line += numbers(v for xy in pts for v in xy) + " " + numbers(knots) + " " + numbers(weights)
        ours = probe(proc, line)
        curve = ezdxf_spline(p, pts, knots, weights)
        reference = [(v.x, v.y) for v in curve.flattening(tol / 20, 16)]
        r = compare(f"spline {i} (degree {p}, {len(pts)} points)", tol, ours, reference)
        failures += not r[0]
        stats.append(("spline",) + r + (len(list(curve.flattening(tol, 4))),))
    for i, (tol, pts, tangents) in enumerate(fit_cases(rng)):
        line = f"fit {text(tol)} {len(pts)} {2 if tangents else 0} "
        line += numbers(v for p in pts for v in p)
        if tangents:
            line += " " + numbers(v for t in tangents for v in t)
        ours = probe(proc, line)
        curve = ezdxf_fit(pts, tangents)
        reference = [(v.x, v.y) for v in curve.flattening(tol / 20, 16)]
        r = compare(f"fit {i} ({len(pts)} points)", tol, ours, reference)
        failures += not r[0]
        stats.append(("fit",) + r + (len(list(curve.flattening(tol, 4))),))
    for i, case in enumerate(edge_cases(rng)):
        kind, tol = case[0], case[1]
        values = list(case[2:-3]) + [math.radians(case[-3]), math.radians(case[-2])]
        ours = probe(proc, f"{kind} {text(tol)} " + numbers(values) + f" {case[-1]}")
        reference = ezdxf_edge(case, tol)
        r = compare(f"{kind} edge {i} {case[-3]:.1f}..{case[-2]:.1f} ccw={case[-1]}", tol, ours,
                    reference)
        failures += not r[0]
        stats.append((kind,) + r + (None,))
    worst = 0.0
    for e, elevation, x, y in ocs_cases(rng):
        proc.stdin.write(f"ocs {numbers(e)} {text(elevation)} {text(x)} {text(y)}\n")
        proc.stdin.flush()
        got = [float(v) for v in proc.stdout.readline().split()[1:]]
        ocs = OCS(e)
        want = list(ocs.ux) + list(ocs.uy) + list(ocs.uz) + list(ocs.to_wcs((x, y, elevation)))
        worst = max(worst, max(abs(a - b) for a, b in zip(got[:12], want)))
        # The plane map agrees with the world point's X and Y.
        wx = got[12] * x + got[14] * y + got[16]
        wy = got[13] * x + got[15] * y + got[17]
        worst = max(worst, abs(wx - want[9]), abs(wy - want[10]))
    if worst > 1e-12:
        print(f"FAIL ocs: largest difference {worst:.3g}")
        failures += 1
    proc.stdin.close()
    proc.wait()
    for kind in ("spline", "fit", "arc", "ellipse"):
        rows = [s for s in stats if s[0] == kind]
        line = (f"{kind}: {len(rows)} cases, largest distance in tolerances: ours to ezdxf "
                f"{max(s[2] for s in rows):.3f}, ezdxf to ours {max(s[3] for s in rows):.3f}; "
                f"{sum(s[4] for s in rows)} points")
        if rows[0][5] is not None:
            line += f" (ezdxf's own flattening at the same tolerance: {sum(s[5] for s in rows)})"
        print(line)
    print(f"ocs: {len(ocs_cases(random.Random(0)))} extrusions, largest difference {worst:.3g}")
    return 1 if failures else 0


def reference(path):
    rng = random.Random(SEED)
    out = [f"# Made with ezdxf {ezdxf.__version__} by tests/geom/ezdxf_diff.py (seed {SEED}); "
           "see that script. Do not edit."]
    for tol, p, pts, knots, weights in spline_cases(rng):
        ours, theirs = parameters(p, len(pts), knots, 41)
        curve = ezdxf_spline(p, pts, knots, weights)
        out.append(f"spline {p} {len(pts)} {len(knots)} {len(weights)} {len(ours)}")
        out.append("c " + numbers(v for xy in pts for v in xy))
        out.append("k " + numbers(knots))
        out.append("w " + numbers(weights))
        out.append("s " + numbers(v for t, q in zip(ours, curve.points(theirs))
                                 for v in (t, q.x, q.y)))
    for tol, pts, tangents in fit_cases(rng):
        if not tangents and len(pts) < 3:
            continue
        curve = ezdxf_fit(pts, tangents)
        control = curve.control_points
        out.append(f"fit {len(pts)} {2 if tangents else 0} {len(control)}")
        out.append("f " + numbers(v for q in pts for v in q))
        out.append("t " + numbers(v for t in (tangents or []) for v in t))
        out.append("c " + numbers(v for q in control for v in (q.x, q.y, q.z)))
        out.append("k " + numbers(curve.knots()))
    edge_cases(rng)  # keeps the random sequence the same as the live check's
    for e, elevation, x, y in ocs_cases(rng):
        ocs = OCS(e)
        w = Vec3(ocs.to_wcs((x, y, elevation)))
        out.append("ocs " + numbers(list(e) + [elevation, x, y] + list(ocs.ux) + list(ocs.uy)
                                    + list(ocs.uz) + [w.x, w.y, w.z]))
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "check":
        sys.exit(check(sys.argv[2]))
    if len(sys.argv) == 3 and sys.argv[1] == "reference":
        sys.exit(reference(sys.argv[2]))
    print(__doc__)
    sys.exit(2)
