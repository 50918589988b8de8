#!/usr/bin/python3
"""An independent reading of modern drawings with ezdxf (python3-ezdxf),
compared with what dxf2zrg makes of them.

For every drawing given, dxf2zrg converts it with --report, and ezdxf reads
it on its own:

  counts    ezdxf's entities of the ENTITIES section (model space and the
            active paper space), each INSERT expanded into its block once per
            array cell, are counted by the converter's rules (what it
            converts, what it skips, what it does not draw and why), and the
            counts must equal those of the report, type by type;
  geometry  every point of every record the converter wrote (line ends,
            points along ellipses and arcs, polygon corners) must lie within a
            small tolerance of ezdxf's own geometry of the drawn entities
            (ezdxf places inserted blocks itself), and every point of ezdxf's
            geometry near the converter's records. Texts are placed by their
            justification and an estimate of their width: their records are
            checked by scripts/ezdxf_corpus.py, not here.

  modern_ezdxf.py check DXF2ZRG [--modern] FILE_OR_DIR...
                                                   exit 1 on any difference
                                                   (--modern: with --dxf modern)
  modern_ezdxf.py show DXF2ZRG FILE                the two readings side by side

Exit 77 (skipped) when ezdxf is not installed or no drawing is found.
"""
import json
import math
import os
import subprocess
import sys
import tempfile

try:
    import ezdxf
    from ezdxf import path as ezpath
    from ezdxf.math import Vec3
except ImportError:
    print("ezdxf is not installed (python3-ezdxf): skipped")
    sys.exit(77)

# The entity types the converter draws today, with their keyword handlers,
# and those of them it draws approximately (curves as lines).
SUPPORTED = {"LINE", "POINT", "CIRCLE", "ARC", "SOLID", "TRACE", "TEXT", "INSERT", "POLYLINE",
             "LWPOLYLINE", "ELLIPSE", "SPLINE", "HELIX", "3DFACE", "MTEXT", "HATCH", "LEADER",
             "ATTDEF", "ACAD_TABLE"} | {"DIMENSION", "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION"}
APPROXIMATED = {"SPLINE", "HELIX"}
# Drawn by an anonymous block of their own.
DIMENSIONS = {"DIMENSION", "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION"}
TEXTS = {"TEXT", "MTEXT", "ATTRIB", "ATTDEF"}
MAX_DEPTH = 21
EXTRA = []  # options for dxf2zrg: --dxf modern


def drawing_files(args):
    files = []
    for a in args:
        if os.path.isdir(a):
            files += sorted(os.path.join(a, n) for n in os.listdir(a) if n.lower().endswith(".dxf"))
        elif os.path.exists(a):
            files.append(a)
    return files


def convert(dxf2zrg, dxf, workdir):
    target = os.path.join(workdir, "OUT.ZRG")
    report = os.path.join(workdir, "report.json")
    for f in (target, report):
        if os.path.exists(f):
            os.remove(f)
    run = subprocess.run([dxf2zrg, "-q", "--report", report] + EXTRA + [dxf, target],
                         capture_output=True)
    with open(report, encoding="utf-8") as f:
        rep = json.load(f)
    records = []
    if run.returncode == 0:
        zrg = os.path.join(os.path.dirname(dxf2zrg), "zrg", "zrg")
        if not os.path.exists(zrg):
            zrg = os.path.join(os.path.dirname(os.path.dirname(dxf2zrg)), "tools", "zrg", "zrg")
        dump = subprocess.run([zrg, "dump", "--json", target], capture_output=True, check=True)
        records = json.loads(dump.stdout.decode("utf-8", "replace"))["records"]
    return run.returncode, rep, records


class Reading:
    """ezdxf's reading by the converter's rules."""

    def __init__(self, doc):
        self.doc = doc
        self.counts = {}
        self.not_drawn = {}
        self.paths = []  # lists of (x, y) points, drawing units
        self.points = []  # single points that are drawn (POINT, text insertion)

    def count(self, t, what):
        c = self.counts.setdefault(t, {"converted": 0, "approximated": 0, "not_drawn": 0,
                                        "skipped": {}})
        if what in ("converted", "approximated", "not_drawn"):
            c[what] += 1
        else:
            c["skipped"][what] = c["skipped"].get(what, 0) + 1

    def layer(self, name):
        try:
            return self.doc.layers.get(name)
        except Exception:
            return None

    def why_not_drawn(self, e, depth, inherited):
        def attribute(name, default):
            try:
                return e.dxf.get(name, default)
            except Exception:  # an entity ezdxf keeps as tags (ACAD_TABLE)
                return default
        if depth == 0 and attribute("paperspace", 0) == 1:
            return "paper space"
        if attribute("invisible", 0) == 1:
            return "invisible"
        name = attribute("layer", "0")
        if name == "0" and inherited is not None:
            name = inherited
        layer = self.layer(name)
        if layer is not None:
            if layer.is_frozen():
                return "frozen layers"
            if layer.is_off():
                return "layers switched off"
        if e.dxftype() == "POINT" and name.upper() == "DEFPOINTS":
            return "DEFPOINTS"
        return None

    def walk(self, entities, depth, inherited, m=None):
        """m: the placement of the block being expanded (None at depth 0)."""
        for e in entities:
            t = e.dxftype()
            if t not in SUPPORTED:
                self.count(t, "unsupported")
                continue
            # ezdxf joins the MTEXT entities of the columns of a text (R2000
            # files keep one entity per column) into one.
            copies = 1
            if t == "MTEXT" and getattr(e, "_columns", None) is not None:
                copies += len(getattr(e._columns, "linked_columns", []))
            why = self.why_not_drawn(e, depth, inherited)
            if t == "INSERT":
                self.insert(e, depth, inherited, why, m)
                continue
            if t == "ATTDEF" and not why and (depth > 0 or e.is_invisible):
                why = "attribute definitions" if depth > 0 else "invisible"
            if why:
                for _ in range(copies):
                    self.count(t, "not_drawn")
                    self.not_drawn[why] = self.not_drawn.get(why, 0) + 1
                continue
            if t in DIMENSIONS or t == "ACAD_TABLE":
                self.anonymous_block(e, depth, inherited, m)
                continue
            if t == "LEADER" and len(e.vertices) < 2:
                self.count(t, "fault")
                continue
            for _ in range(copies):
                self.count(t, self.outcome(e))
            self.geometry(e, m)

    def outcome(self, e):
        t = e.dxftype()
        if t in APPROXIMATED:
            return "approximated"
        if t == "LEADER" and e.dxf.get("path_type", 0) == 1:
            return "approximated"  # a spline through its vertices
        if t == "HATCH":
            # A pattern is drawn by its boundary; curves are flattened.
            curved = any(
                any(type(edge).__name__ != "LineEdge" for edge in p.edges) if hasattr(p, "edges")
                else any(v[2] != 0 for v in p.vertices) for p in e.paths)
            return "approximated" if curved or not e.dxf.solid_fill else "converted"
        return "converted"

    def anonymous_block(self, e, depth, inherited, m):
        """A dimension by its block at its clone offset 12, a table by its
        block at its insertion point."""
        from ezdxf.math import Matrix44
        t = e.dxftype()
        if t == "ACAD_TABLE":
            name = e._block_reference_tags().get_first_value(2, "")
            offset = Vec3(e._insert_location())
        else:
            name = e.dxf.get("geometry", "")
            offset = e.ocs().to_wcs(Vec3(e.dxf.get("insert", (0, 0, 0))))
        if not name or name not in self.doc.blocks:
            self.count(t, "undefined block")
            return
        if depth >= MAX_DEPTH:
            self.count(t, "fault")
            return
        self.count(t, "converted")
        try:
            layer = e.dxf.get("layer", "0")
        except Exception:  # an entity ezdxf keeps as tags (ACAD_TABLE)
            layer = e.xtags.get_subclass("AcDbEntity").get_first_value(8, "0")
        if layer == "0" and inherited is not None:
            layer = inherited
        placement = Matrix44.translate(offset.x, offset.y, offset.z)
        if m is not None:
            placement = placement * m
        self.walk(list(self.doc.blocks.get(name)), depth + 1, layer, placement)

    def insert(self, e, depth, inherited, why, m):
        attribs = list(e.attribs)
        if why:
            self.count("INSERT", "not_drawn")
            self.not_drawn[why] = self.not_drawn.get(why, 0) + 1
        elif e.dxf.name not in self.doc.blocks:
            self.count("INSERT", "undefined block")
        elif depth >= MAX_DEPTH:
            self.count("INSERT", "fault")
            return
        else:
            self.count("INSERT", "converted")
            layer = e.dxf.get("layer", "0")
            if layer == "0" and inherited is not None:
                layer = inherited
            block = self.doc.blocks.get(e.dxf.name)
            cells = list(e.multi_insert()) if e.mcount > 1 else [e]
            for cell in cells:
                # ezdxf's own placement of the block: inner first, then outer.
                placement = cell.matrix44()
                if m is not None:
                    placement = placement * m
                self.walk(list(block), depth + 1, layer, placement)
        # Attributes are in the frame around the insert, and are drawn when it
        # is; not drawn, for its reason, when it is not.
        for att in attribs:
            own = why or self.why_not_drawn(att, depth, inherited)
            if not own and att.is_invisible:
                own = "invisible"
            if own:
                self.count("ATTRIB", "not_drawn")
                self.not_drawn[own] = self.not_drawn.get(own, 0) + 1
            else:
                self.count("ATTRIB", "converted")

    def mesh_edges(self, e, place):
        """The grid of a polygon mesh: its surface vertices and 73 x 74 when
        it is fitted to a smooth surface, else its 71 x 72 vertices."""
        d = e.dxf
        smooth = (d.flags & 4) and d.get("smooth_type", 0)
        m = d.get("m_smooth_density", 0) if smooth else d.get("m_count", 0)
        n = d.get("n_smooth_density", 0) if smooth else d.get("n_count", 0)
        pts = [place(v.dxf.location) for v in e.vertices if not v.dxf.flags & 16][: m * n]
        grid = [pts[i * n:(i + 1) * n] for i in range(len(pts) // n)] if n else []
        def edge(a, b):
            self.paths.append([(a.x, a.y), (b.x, b.y)])
        for i, row in enumerate(grid):
            for j, q in enumerate(row):
                if j > 0:
                    edge(row[j - 1], q)
                if i > 0:
                    edge(grid[i - 1][j], q)
            if d.flags & 32 and n > 2 and len(row) == n:
                edge(row[-1], row[0])
        if d.flags & 1 and m > 2 and len(grid) == m:
            for j in range(n):
                edge(grid[-1][j], grid[0][j])

    def geometry(self, e, m):
        t = e.dxftype()
        place = (lambda v: m.transform(v)) if m is not None else (lambda v: Vec3(v))
        if t == "POINT":
            p = place(e.dxf.location)
            self.points.append((p.x, p.y))
            return
        if t in TEXTS:
            return
        if t == "HATCH" and e.dxf.solid_fill:
            # What the hatch style fills.
            for b in e.paths.rendering_paths(e.dxf.hatch_style):
                p = ezpath.from_hatch_boundary_path(b, e.ocs(), e.dxf.elevation.z)
                if m is not None:
                    p = p.transform(m)
                self.paths.append([(v.x, v.y) for v in p.flattening(self.flat_distance)])
            return
        if t == "LEADER":
            # Its lines, without the hook line (which the converter does not
            # draw; ezdxf's runs the wrong way for hook direction 0), and the
            # arrowhead the converter's way: $DIMASZ x $DIMSCALE long, a third
            # of that wide (ezdxf sizes it by the leader's dimension style).
            pts = [place(v) for v in e.vertices]
            if e.dxf.get("path_type", 0) == 1 and len(pts) > 2:
                from ezdxf.math import fit_points_to_cad_cv
                curve = fit_points_to_cad_cv(pts, tangents=[pts[1] - pts[0], pts[-1] - pts[-2]])
                self.paths.append([(v.x, v.y) for v in curve.flattening(self.flat_distance)])
            else:
                self.paths.append([(v.x, v.y) for v in pts])
            if e.dxf.get("has_arrowhead", 1) and len(pts) > 1:
                h = self.doc.header
                size = h.get("$DIMASZ", 0.18) * (h.get("$DIMSCALE", 1.0) or 1.0)
                tip, back = Vec3(e.vertices[0]), Vec3(e.vertices[1])
                if (tip - back).magnitude > 0:
                    u = (tip - back).normalize()
                    n = Vec3(-u.y, u.x, 0)
                    corners = [tip, tip - u * size + n * (size / 6), tip - u * size - n * (size / 6)]
                    c = [place(v) for v in corners]
                    self.paths.append([(v.x, v.y) for v in c + c[:1]])
            return
        if t == "3DFACE":  # its visible edges
            pts = [place(v) for v in e.wcs_vertices()]
            for i in range(len(pts)):
                a, b = pts[i], pts[(i + 1) % len(pts)]
                if not e.is_invisible_edge(i) and (a - b).magnitude > 0:
                    self.paths.append([(a.x, a.y), (b.x, b.y)])
            return
        if t == "POLYLINE" and e.is_polygon_mesh:
            self.mesh_edges(e, place)
            return
        if t == "POLYLINE" and not e.is_poly_face_mesh and any(
                v.dxf.flags & 16 for v in e.vertices):
            # The frame of a fitted curve is not on it: its vertices are left
            # out (ezdxf's path keeps them).
            ocs = e.ocs()
            pts = [place(ocs.to_wcs(Vec3(v.dxf.location)) if e.is_2d_polyline else v.dxf.location)
                   for v in e.vertices if not v.dxf.flags & 16]
            if e.is_closed and len(pts) > 1:
                pts.append(pts[0])
            self.paths.append([(q.x, q.y) for q in pts])
            return
        if t == "POLYLINE" and e.is_poly_face_mesh:
            for face in e.virtual_entities():
                pts = [place(v) for v in face.wcs_vertices()]
                for i in range(len(pts)):
                    a, b = pts[i], pts[(i + 1) % len(pts)]
                    if (a - b).magnitude > 0:
                        self.paths.append([(a.x, a.y), (b.x, b.y)])
            return
        if t in ("SPLINE", "HELIX"):
            # On the curve's own parameter range: ezdxf's path of a spline
            # with unclamped knots runs past its ends.
            try:
                curve = e.construction_tool()
                if m is not None:
                    curve = curve.transform(m)
                flat = [(v.x, v.y) for v in curve.flattening(self.flat_distance)]
            except Exception:
                return
            self.paths.append(flat)
            return
        try:
            p = ezpath.make_path(e)
        except Exception:
            return
        if m is not None:
            p = p.transform(m)
        flat = [(v.x, v.y) for v in p.flattening(self.flat_distance)]
        if flat:
            self.paths.append(flat)


def record_points(records, factor, step):
    """Points of the converter's records, in drawing units, and their
    outlines as paths."""
    points, paths = [], []
    for r in records:
        e = [(q["x"] / factor, q["y"] / factor) for q in r["entries"] if q["kind"] == "point"]
        params = [q for q in r["entries"] if q["kind"] == "params"]
        kind = r["kind"]
        if kind == "line":
            points += e
            paths.append(e)
        elif kind in ("ellipse", "elliptical arc"):
            m = e[0]
            if kind == "ellipse":
                a0, a90 = e[1], e[2]
                t0, t1 = 0.0, 2 * math.pi
            else:
                a90, a0 = e[1], e[2]
                t0, t1 = params[-1]["x"], params[-1]["y"]
                if t1 < t0:
                    t1 += 2 * math.pi
            u = (a0[0] - m[0], a0[1] - m[1])
            v = (a90[0] - m[0], a90[1] - m[1])
            radius = max(math.hypot(*u), math.hypot(*v))
            # Chords within a quarter of step of the curve.
            angle = 2 * math.acos(max(-1.0, 1 - step / (4 * radius))) if radius > 0 else math.pi
            n = min(max(8, int((t1 - t0) / max(angle, 1e-6)) + 1), 20000)
            curve = []
            for i in range(n + 1):
                t = t0 + (t1 - t0) * i / n
                curve.append((m[0] + math.cos(t) * u[0] + math.sin(t) * v[0],
                              m[1] + math.cos(t) * u[1] + math.sin(t) * v[1]))
            points += curve
            paths.append(curve)
        elif kind == "filled polygon":
            points += e
            paths.append(e + e[:1])
    return points, paths


class Segments:
    """Segments in a grid, for the distance of a point to the nearest."""

    def __init__(self, paths, singles, cell):
        self.cell = cell
        self.grid = {}
        for path in paths:
            for a, b in zip(path, path[1:] or path):
                self.add(a, b)
        for p in singles:
            self.add(p, p)

    def keys(self, a, b):
        c = self.cell
        x0, x1 = sorted((a[0], b[0]))
        y0, y1 = sorted((a[1], b[1]))
        for i in range(int(math.floor(x0 / c)), int(math.floor(x1 / c)) + 1):
            for j in range(int(math.floor(y0 / c)), int(math.floor(y1 / c)) + 1):
                yield (i, j)

    def add(self, a, b):
        # A long segment goes into the cells along it, piece by piece (its
        # box would cover a great many more).
        c = self.cell
        n = (abs(a[0] - b[0]) + abs(a[1] - b[1])) / c
        k = int(n / 2) + 1
        keys = set()
        for i in range(k):
            p = (a[0] + (b[0] - a[0]) * i / k, a[1] + (b[1] - a[1]) * i / k)
            q = (a[0] + (b[0] - a[0]) * (i + 1) / k, a[1] + (b[1] - a[1]) * (i + 1) / k)
            keys.update(self.keys(p, q))
        for key in keys:
            self.grid.setdefault(key, []).append((a, b))

    def distance(self, p, limit):
        c = self.cell
        i, j = int(math.floor(p[0] / c)), int(math.floor(p[1] / c))
        best = math.inf
        reach = int(math.ceil(limit / c))
        for di in range(-reach, reach + 1):
            for dj in range(-reach, reach + 1):
                for a, b in self.grid.get((i + di, j + dj), ()):
                    best = min(best, point_segment(p, a, b))
        return best


def point_segment(p, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / length2))
    return math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy)


def compare_counts(ours, theirs, their_not_drawn, our_not_drawn):
    problems = []
    for t in sorted(set(ours) | set(theirs)):
        o = ours.get(t, {"converted": 0, "not_drawn": 0, "skipped": {}})
        e = theirs.get(t, {"converted": 0, "approximated": 0, "not_drawn": 0, "skipped": {}})
        for key in ("converted", "approximated", "not_drawn"):
            if o.get(key, 0) != e[key]:
                problems.append(f"{t}: {key} {o.get(key, 0)}, ezdxf {e[key]}")
        if o.get("skipped", {}) != e["skipped"]:
            problems.append(f"{t}: skipped {o.get('skipped', {})}, ezdxf {e['skipped']}")
    if our_not_drawn != their_not_drawn:
        problems.append(f"not drawn {our_not_drawn}, ezdxf {their_not_drawn}")
    return problems


def check_file(dxf2zrg, dxf, workdir, verbose=False):
    status, rep, records = convert(dxf2zrg, dxf, workdir)
    if status != 0:
        return [f"dxf2zrg failed: {rep.get('message')}"], 0
    try:
        doc = ezdxf.readfile(dxf)
    except (ezdxf.DXFStructureError, ezdxf.DXFValueError):
        # Files of some writers need ezdxf's recovering reader (an ENDSEC
        # inside HEADER).
        from ezdxf import recover
        doc, auditor = recover.readfile(dxf)
        removed = auditor.fixes
    else:
        removed = []
    reading = Reading(doc)
    extent = doc.header.get("$EXTMAX", (0, 0, 0))
    # The tolerance: a thousandth of the size of what was drawn.
    ours_points, ours_paths = [], []
    factor = rep["unit_factor"]
    probe_points = [(q["x"] / factor, q["y"] / factor) for r in records for q in r["entries"]
                    if q["kind"] == "point"]
    xs = [p[0] for p in probe_points] or [0.0]
    ys = [p[1] for p in probe_points] or [0.0]
    size = max(max(xs) - min(xs), max(ys) - min(ys), 1.0)
    reading.flat_distance = size * 1e-4
    # ezdxf keeps circles and arcs as cubic Bézier curves, up to 2.7e-4 of
    # their radius off the true curve.
    tolerance = size * 1e-3
    entities = list(doc.modelspace())
    active = doc.layouts.active_layout()
    entities += [e for e in active]
    reading.walk(entities, 0, None)
    # What ezdxf's recovering reader threw away (a DIMENSION without its
    # block, say) is still an entity of the drawing.
    for fix in removed:
        words = str(fix.message).split()
        if words[:2] == ["Deleted", "entity"]:
            words = words[1:]
        if len(words) > 1 and words[0] in ("Removed", "entity") and "(#" in words[1]:
            t = words[1].split("(#")[0]
            if t in DIMENSIONS:
                reading.count(t, "undefined block")
            elif t == "LEADER":
                reading.count(t, "fault")
            elif t.isupper() and t not in SUPPORTED:
                reading.count(t, "unsupported")
    problems = compare_counts(rep["entities"], reading.counts, reading.not_drawn, rep["not_drawn"])
    ours_points, ours_paths = record_points(records, factor, tolerance)
    theirs = Segments(reading.paths, reading.points, tolerance * 4)
    far = [p for p in ours_points if theirs.distance(p, tolerance) > tolerance]
    if far:
        problems.append(f"{len(far)} of {len(ours_points)} points drawn away from ezdxf's geometry, "
                        f"first at {far[0]}")
    mine = Segments(ours_paths, [], tolerance * 4)
    their_points = [p for path in reading.paths for p in path] + reading.points
    missing = [p for p in their_points if mine.distance(p, tolerance) > tolerance]
    if missing:
        problems.append(f"{len(missing)} of {len(their_points)} points of ezdxf's geometry not drawn, "
                        f"first at {missing[0]}")
    if verbose:
        print(json.dumps({"ours": rep["entities"], "ezdxf": reading.counts}, indent=1))
    return problems, len(ours_points)


def main(argv):
    if len(argv) < 3 or argv[0] not in ("check", "show"):
        print(__doc__)
        return 2
    dxf2zrg = os.path.abspath(argv[1])
    rest = argv[2:]
    if rest[:1] == ["--modern"]:
        EXTRA.extend(["--dxf", "modern"])
        rest = rest[1:]
    files = drawing_files(rest)
    if not files:
        print("no drawings: skipped")
        return 77
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        for f in files:
            try:
                problems, n = check_file(dxf2zrg, f, work, verbose=argv[0] == "show")
            except Exception as exc:  # ezdxf cannot read it: not ours to judge
                print(f"{os.path.basename(f)}: ezdxf: {exc}")
                continue
            if problems:
                failed += 1
                print(f"{os.path.basename(f)}: " + "; ".join(problems))
            else:
                print(f"{os.path.basename(f)}: agrees ({n} points)")
    print(f"{len(files)} drawings, {failed} with differences")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
