#!/usr/bin/env python3
"""Compares a ZRG file with ezdxf's reading of the DXF drawing it came from.

    ezdxf_compare.py DRAWING.DXF DRAWING.ZRG [options]
    ezdxf_compare.py --types DRAWING.DXF     the entity types the drawing draws

Both drawings become sets of plane segments in ZRG units:
  - ezdxf's: the model space entities, block references expanded, each curve
    evaluated exactly on the curve (circles, arcs, ellipses, splines) and
    flattened within a fine distance (--flatten, default 0.0005 ZRG units);
    only what is drawn: model space, not invisible (60), on layers that are
    on and thawed (an entity of a block on layer "0" takes the layer of its
    block reference; a block reference on a hidden layer hides its block),
    no POINT on the layer DEFPOINTS. Z is dropped, as the converter drops it.
  - ours: the records of `zrg dump --json`: lines, filled polygons (their
    outline), ellipses and elliptical arcs (sampled on the curve).
Text (TEXT, ATTRIB, MTEXT and our text records) is counted, not compared.

Then both directions are checked: every sample of our geometry lies within
--tolerance of ezdxf's, and every sample of ezdxf's within --tolerance of
ours (nothing extra, nothing missing). Segments are sampled at least every
--step units, end points always. With --group-by color the check is made
per colour (a true colour 420 per entity gives a check per entity): our
records by Color1, ezdxf's entities by their true colour.

ZRG units: 25.3995 per DXF inch; in a modern drawing ($ACADVER AC1012 and
later) $INSUNITS gives the unit as the converter takes it (--dxf, --units
and --factor as on the converter's command line).

Exit status: 0 when the drawings agree, 1 when they do not, 2 for bad
arguments or an unreadable input, 3 when ezdxf cannot be imported.

The functions are meant for reuse: reference_geometry(doc, ...) for ezdxf's
side, zrg_geometry(dump) for ours, compare(ours, theirs, ...) for the check;
REFERENCE_HANDLERS maps an entity type to the function that draws it.
"""
import argparse
import json
import math
import subprocess
import sys

try:
    import ezdxf
    from ezdxf import recover
    from ezdxf.math import Vec3
except ImportError:  # pragma: no cover
    sys.stderr.write("python3-ezdxf is not installed\n")
    sys.exit(3)
import numpy as np

INCH = 25.3995
# ZRG units per drawing unit for each $INSUNITS code, as the converter has them.
_MM = INCH / 25.4
_AU_MM = 149597870700e3
UNIT_FACTORS = {
    0: INCH, 1: INCH, 2: 12 * INCH, 3: 63360 * INCH, 4: _MM, 5: 10 * _MM, 6: 1e3 * _MM,
    7: 1e6 * _MM, 8: 1e-6 * INCH, 9: 1e-3 * INCH, 10: 36 * INCH, 11: 1e-7 * _MM,
    12: 1e-6 * _MM, 13: 1e-3 * _MM, 14: 100 * _MM, 15: 1e4 * _MM, 16: 1e5 * _MM,
    17: 1e12 * _MM, 18: _AU_MM * _MM, 19: 9460730472580800e3 * _MM,
    20: 648000 / math.pi * _AU_MM * _MM, 21: 1200e3 / 3937 * _MM, 22: 100e3 / 3937 * _MM,
    23: 3600e3 / 3937 * _MM, 24: 6336000e3 / 3937 * _MM,
}
UNIT_NAMES = {
    "in": 1, "inch": 1, "inches": 1, "ft": 2, "foot": 2, "feet": 2, "mi": 3, "mile": 3,
    "miles": 3, "mm": 4, "cm": 5, "m": 6, "km": 7, "uin": 8, "mil": 9, "yd": 10,
    "angstrom": 11, "nm": 12, "um": 13, "dm": 14, "dam": 15, "hm": 16, "gm": 17, "au": 18,
    "ly": 19, "pc": 20, "us-ft": 21, "us-in": 22, "us-yd": 23, "us-mi": 24,
}

TEXT_TYPES = {"TEXT", "ATTRIB", "ATTDEF", "MTEXT"}
# Entities that are made of other entities: drawn as what they are made of.
DECOMPOSED_TYPES = {"DIMENSION", "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION", "LEADER",
                    "MLEADER", "MULTILEADER", "MLINE"}
# Record kinds of the ZRG format.
KIND_LINE, KIND_FILLED, KIND_ELLIPSE, KIND_ARC, KIND_TEXT = 1, 6, 20, 21, 60


def is_modern(doc):
    return doc.dxfversion >= "AC1012"


def unit_factor(doc, mode="auto", units=None):
    """ZRG units per drawing unit, as the converter takes them."""
    if units is not None:
        code = UNIT_NAMES.get(units.lower(), None)
        if code is None:
            code = int(units)
        return UNIT_FACTORS[code]
    modern = mode == "modern" or (mode == "auto" and is_modern(doc))
    if not modern:
        return INCH
    code = doc.header.get("$INSUNITS", 0)
    return UNIT_FACTORS.get(int(code), INCH)


class Geometry:
    """Plane segments with the source of each: a group key (a colour) and a
    label (an entity type, a record kind)."""

    def __init__(self):
        self._ax, self._ay, self._bx, self._by = [], [], [], []
        self.keys = []
        self.labels = []
        self.counts = {}      # label -> entities or records
        self.not_compared = {}  # label -> entities or records

    def add_polyline(self, points, key, label):
        if not points:
            return
        if len(points) == 1:
            points = [points[0], points[0]]
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            self._ax.append(ax)
            self._ay.append(ay)
            self._bx.append(bx)
            self._by.append(by)
            self.keys.append(key)
            self.labels.append(label)

    def count(self, label, compared=True):
        table = self.counts if compared else self.not_compared
        table[label] = table.get(label, 0) + 1

    def arrays(self):
        if getattr(self, "_arrays", None) is None or len(self._arrays[0]) != len(self._ax):
            self._arrays = (np.array(self._ax, float), np.array(self._ay, float),
                            np.array(self._bx, float), np.array(self._by, float))
            self._labels = np.array(self.labels, dtype=object)
        return self._arrays

    def label_array(self):
        self.arrays()
        return self._labels

    def __len__(self):
        return len(self.keys)


# ---------------------------------------------------------------- ezdxf's side

class ReferenceContext:
    def __init__(self, doc, factor, distance):
        self.doc = doc
        self.factor = factor
        # The flattening distance in drawing units.
        self.distance = distance / factor
        self.geometry = Geometry()
        self.skipped = {}  # type -> count of entities ezdxf could not draw

    def skip(self, kind):
        self.skipped[kind] = self.skipped.get(kind, 0) + 1

    def xy(self, points):
        f = self.factor
        return [(p[0] * f, p[1] * f) for p in points]


def _line(e, ctx):
    return [ctx.xy([e.dxf.start, e.dxf.end])]


def _point(e, ctx):
    return [ctx.xy([e.dxf.location])]


def _circle(e, ctx):
    if abs(e.dxf.radius) == 0.0:
        return [ctx.xy(e.vertices([0.0]))]
    return [ctx.xy(list(e.flattening(ctx.distance)))]


def _arc(e, ctx):
    if abs(e.dxf.radius) == 0.0:
        return [ctx.xy(e.vertices([0.0]))]
    return [ctx.xy(list(e.flattening(ctx.distance)))]


def _ellipse(e, ctx):
    # Points on the curve at equal parameter steps, each step short enough
    # for the larger axis (ezdxf's own flattening fails on flat ellipses).
    ct = e.construction_tool()
    span = ct.param_span
    # Parameters a whole number of turns apart within 1e-9 are the whole
    # ellipse, as CAD programs show them (writers round 2π to ten or eleven
    # decimals); ezdxf's own span takes 0 to 6.28318530718 as a sliver, and
    # its block transformation turns the ends into 0 and 4e-13. Slivers
    # that thin are no drawing's content: they count as the whole ellipse.
    diff = ct.end_param - ct.start_param
    turns = round(diff / math.tau)
    if diff != 0.0 and abs(diff - turns * math.tau) <= 1e-9:
        span = math.tau
    if span == 0.0:
        return [ctx.xy([ct.start_point])]
    radius = max(ct.major_axis.magnitude, ct.minor_axis.magnitude)
    n = _arc_steps(radius, span, ctx.distance)
    params = [ct.start_param + span * i / n for i in range(n + 1)]
    return [ctx.xy(list(ct.vertices(params)))]


def _arc_steps(radius, sweep, distance):
    if radius <= distance:
        return max(4, int(math.ceil(sweep / (math.pi / 2))))
    step = 2 * math.acos(1 - distance / radius)
    return max(4, min(200000, int(math.ceil(sweep / step))))


def _spline(e, ctx):
    return [ctx.xy(list(e.flattening(ctx.distance, segments=8)))]


def _solid(e, ctx):
    # The outline of the filled polygon: corners 1, 2, 4, 3.
    return [ctx.xy(e.wcs_vertices(close=True))]


def _face3d(e, ctx):
    d = e.dxf
    corners = [d.vtx0, d.vtx1, d.vtx2, _attribute(e, "vtx3", d.vtx2)]
    out = []
    for i in range(4):
        a, b = corners[i], corners[(i + 1) % 4]
        if e.is_invisible_edge(i) or Vec3(a).isclose(Vec3(b), abs_tol=0.0):
            continue
        out.append(ctx.xy([a, b]))
    return out


def _polyline_parts(e, ctx):
    """Polylines as ezdxf takes them apart: lines and arcs (2D, with their
    plane), lines (3D), faces (meshes); each drawn as above."""
    out = []
    for part in e.virtual_entities():
        handler = REFERENCE_HANDLERS.get(part.dxftype())
        if handler:
            out.extend(handler(part, ctx))
    return out


REFERENCE_HANDLERS = {
    "LINE": _line, "POINT": _point, "CIRCLE": _circle, "ARC": _arc, "ELLIPSE": _ellipse,
    "SPLINE": _spline, "HELIX": _spline, "SOLID": _solid, "TRACE": _solid, "3DFACE": _face3d,
    "LWPOLYLINE": _polyline_parts, "POLYLINE": _polyline_parts,
}


def _attribute(e, name, default):
    """A DXF attribute, or default where the entity has none of that name."""
    try:
        return e.dxf.get(name, default)
    except Exception:
        return default


def _layer_hidden(doc, name):
    try:
        layer = doc.layers.get(name)
    except Exception:  # a layer that no table defines is on
        return False
    return layer.is_off() or layer.is_frozen()


def _entity_key(e):
    tc = _attribute(e, "true_color", None)
    if tc is None:
        return None
    return tc & 0xFFFFFF


def _byte_swapped(key):
    """A true colour 0xRRGGBB as the record's R + 256 G + 65536 B."""
    if key is None:
        return None
    r, g, b = (key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF
    return r + 256 * g + 65536 * b


def _transformed(e, m, ctx):
    """A copy of a block's entity placed by m, as ezdxf places one level of
    a block reference (arcs and polylines that a non-uniform scale cannot
    keep become ellipses and parts)."""
    from ezdxf.entities import Ellipse
    from ezdxf.math import NonUniformScalingError
    try:
        t = e.copy()
        # A spline of fit points is the curve through them in the block's
        # own coordinates, placed as a whole: its control points are placed,
        # not its fit points (the curve through placed fit points is another
        # one where the placement scales unequally).
        if t.dxftype() in ("SPLINE", "HELIX") and not t.control_point_count():
            t.apply_construction_tool(t.construction_tool())
    except Exception:
        ctx.skip(e.dxftype())
        return
    try:
        yield t.transform(m)
    except NonUniformScalingError:
        kind = e.dxftype()
        if kind in ("ARC", "CIRCLE"):
            if abs(e.dxf.radius) > 0.0:
                yield Ellipse.from_arc(e).transform(m)
        elif kind in ("LWPOLYLINE", "POLYLINE"):
            for part in e.virtual_entities():
                yield from _transformed(part, m, ctx)
        else:
            ctx.skip(kind)
    except Exception:
        ctx.skip(e.dxftype())


def _placed(entities, ctx, block_layer, m, depth, key):
    """The drawn entities, each with its layer as drawn and its key:
    (entity, layer, key, reference). Block references are expanded here
    rather than by ezdxf's virtual_entities, whose nested references lose
    the shear of a rotated block in an unequally scaled one: the matrices
    are multiplied and each entity of a block is placed once, by the product
    (reference is True for the INSERT itself, yielded before its parts)."""
    doc = ctx.doc
    for e in entities:
        kind = e.dxftype()
        # ezdxf names a 3DFACE's edge flags (70) "invisible".
        if kind == "ATTDEF" or (kind != "3DFACE" and _attribute(e, "invisible", 0) == 1):
            continue
        layer = _attribute(e, "layer", "0")
        if block_layer is not None and layer == "0":
            layer = block_layer
        if _layer_hidden(doc, layer):
            continue
        own_key = _entity_key(e)
        entity_key = own_key if own_key is not None else key
        if kind == "INSERT":
            yield e, layer, entity_key, True
            if depth > 32:
                continue
            for ins in (list(e.multi_insert()) if e.mcount > 1 else [e]):
                for att in ins.attribs:
                    yield att, layer, entity_key, False
                block = ins.block()
                if block is None:
                    ctx.skip(kind)
                    continue
                placement = ins.matrix44() if m is None else ins.matrix44() @ m
                yield from _placed(block, ctx, layer, placement, depth + 1, entity_key)
            continue
        if kind in DECOMPOSED_TYPES and kind not in REFERENCE_HANDLERS:
            yield e, layer, entity_key, True
            try:
                parts = list(e.virtual_entities())
            except Exception:
                ctx.skip(kind)
                continue
            yield from _placed(parts, ctx, block_layer, m, depth + 1, entity_key)
            continue
        if m is None:
            yield e, layer, entity_key, False
        else:
            for t in _transformed(e, m, ctx):
                yield t, layer, entity_key, False


def _walk(entities, ctx):
    for e, layer, key, reference in _placed(entities, ctx, None, None, 0, None):
        kind = e.dxftype()
        if reference:
            if kind != "INSERT":
                ctx.geometry.count(kind)
            continue
        if kind in TEXT_TYPES:
            ctx.geometry.count(kind, compared=False)
            continue
        if kind == "POINT" and layer.upper() == "DEFPOINTS":
            continue
        handler = REFERENCE_HANDLERS.get(kind)
        if handler is None:
            polylines = _fallback(e, ctx)
            if polylines is None:
                ctx.skip(kind)
                continue
        else:
            try:
                polylines = handler(e, ctx)
            except Exception:  # what ezdxf cannot evaluate
                ctx.skip(kind)
                continue
        ctx.geometry.count(kind)
        for points in polylines:
            ctx.geometry.add_polyline(points, _byte_swapped(key), kind)


def _fallback(e, ctx):
    """Any other entity as ezdxf's path primitives draw it (curves as
    Bézier approximations: good for a look, not for a fine tolerance)."""
    from ezdxf import disassemble
    try:
        primitive = disassemble.make_primitive(e, ctx.distance)  # noqa
        if primitive.is_empty:
            return None
        path = primitive.path
        if path is not None:
            return [ctx.xy(list(sub.flattening(ctx.distance)))
                    for sub in path.sub_paths()] if path.has_sub_paths else [
                        ctx.xy(list(path.flattening(ctx.distance)))]
        mesh = primitive.mesh
        if mesh is not None:
            out = []
            for face in mesh.faces_as_vertices():
                pts = list(face) + [face[0]]
                out.append(ctx.xy(pts))
            return out
    except Exception:
        return None
    return None


def reference_geometry(doc, factor, distance=0.0005):
    """ezdxf's model space geometry in ZRG units; see the top of this file."""
    ctx = ReferenceContext(doc, factor, distance)
    _walk(doc.modelspace(), ctx)
    return ctx


def drawn_types(doc):
    """The entity types the model space draws, block references expanded:
    {type: count}."""
    ctx = ReferenceContext(doc, 1.0, 1.0)
    found = {}
    for e, layer, _key, _reference in _placed(doc.modelspace(), ctx, None, None, 0, None):
        kind = e.dxftype()
        if kind == "POINT" and layer.upper() == "DEFPOINTS":
            continue
        found[kind] = found.get(kind, 0) + 1
    return found


# ---------------------------------------------------------------- our side

def _sample_arc(m, a0, a90, start, end, full, distance):
    """Points of P(t) = M + cos t (A0 - M) + sin t (A90 - M) from start to end
    (increasing parameters; the full curve when full) within distance."""
    u = (a0[0] - m[0], a0[1] - m[1])
    v = (a90[0] - m[0], a90[1] - m[1])
    radius = max(math.hypot(*u), math.hypot(*v))
    if full:
        sweep = 2 * math.pi
    else:
        sweep = (end - start) % (2 * math.pi)
        if sweep == 0.0:
            sweep = 2 * math.pi
    if radius == 0.0:
        return [tuple(m)]
    n = _arc_steps(radius, sweep, distance)
    t = start + np.linspace(0.0, sweep, n + 1)
    xs = m[0] + np.cos(t) * u[0] + np.sin(t) * v[0]
    ys = m[1] + np.cos(t) * u[1] + np.sin(t) * v[1]
    return list(zip(xs.tolist(), ys.tolist()))


KIND_NAMES = {KIND_LINE: "line", KIND_FILLED: "filled", KIND_ELLIPSE: "ellipse",
              KIND_ARC: "arc", KIND_TEXT: "text"}


def zrg_geometry(dump, distance=0.0005):
    """Our records (the JSON of `zrg dump --json`) as segments."""
    g = Geometry()
    for rec in dump["records"]:
        kind = rec["ObjectKind"]
        label = KIND_NAMES.get(kind, "kind %d" % kind)
        pts = [(en["x"], en["y"]) for en in rec["entries"] if en["EntryKind"] == 0]
        params = [(en["x"], en["y"]) for en in rec["entries"] if en["EntryKind"] == 0x10]
        key = rec["Color1"]
        if kind == KIND_TEXT:
            g.count(label, compared=False)
            continue
        g.count(label)
        if kind == KIND_LINE:
            g.add_polyline(pts[:2], key, label)
        elif kind == KIND_FILLED:
            g.add_polyline(pts + pts[:1], key, label)
        elif kind == KIND_ELLIPSE:
            m, a0, a90 = pts[0], pts[1], pts[2]
            g.add_polyline(_sample_arc(m, a0, a90, 0.0, 0.0, True, distance), key, label)
        elif kind == KIND_ARC:
            m, a90, a0 = pts[0], pts[1], pts[2]
            start, end = params[0]
            g.add_polyline(_sample_arc(m, a0, a90, start, end, False, distance), key, label)
    return g


def read_zrg_dump(zrg_path, zrg_tool="zrg"):
    out = subprocess.run([zrg_tool, "dump", "--json", zrg_path], check=True,
                         stdout=subprocess.PIPE).stdout
    return json.loads(out)


# ---------------------------------------------------------------- the check

class SegmentIndex:
    """Segments in a uniform grid: which lie within `reach` of a point."""

    def __init__(self, ax, ay, bx, by, reach, cell=0.0):
        self.ax, self.ay, self.bx, self.by = ax, ay, bx, by
        # At least twice the reach, so that the 3 × 3 cells around a point
        # hold every segment within the reach.
        self.cell = max(2.0 * reach, cell)
        self.reach = reach
        n = len(ax)
        if n == 0:
            self.cells = np.zeros(0, np.int64)
            self.segs = np.zeros(0, np.int64)
            return
        length = np.hypot(bx - ax, by - ay)
        # Every point of a segment within a quarter cell of a sample.
        steps = np.ceil(length / (self.cell / 4.0)).astype(np.int64) + 1
        total = int(steps.sum())
        seg = np.repeat(np.arange(n), steps)
        first = np.repeat(np.cumsum(steps) - steps, steps)
        k = np.arange(total) - first
        t = k / np.maximum(steps[seg] - 1, 1)
        x = ax[seg] + (bx[seg] - ax[seg]) * t
        y = ay[seg] + (by[seg] - ay[seg]) * t
        ids = self._ids(x, y)
        order = np.lexsort((seg, ids))
        ids, seg = ids[order], seg[order]
        keep = np.ones(len(ids), bool)
        keep[1:] = (ids[1:] != ids[:-1]) | (seg[1:] != seg[:-1])
        self.cells = ids[keep]
        self.segs = seg[keep]

    def _ids(self, x, y):
        cx = np.floor(x / self.cell).astype(np.int64)
        cy = np.floor(y / self.cell).astype(np.int64)
        return cx * 4294967296 + cy

    def distances(self, px, py, chunk=200000):
        """The distance of each point to the nearest segment, or inf when no
        segment lies within the reach."""
        best = np.full(len(px), np.inf)
        if len(self.cells) == 0:
            return best
        for lo in range(0, len(px), chunk):
            hi = min(lo + chunk, len(px))
            x, y = px[lo:hi], py[lo:hi]
            cx = np.floor(x / self.cell).astype(np.int64)
            cy = np.floor(y / self.cell).astype(np.int64)
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    ids = (cx + dx) * 4294967296 + (cy + dy)
                    left = np.searchsorted(self.cells, ids, "left")
                    right = np.searchsorted(self.cells, ids, "right")
                    counts = right - left
                    if counts.sum() == 0:
                        continue
                    q = np.repeat(np.arange(hi - lo), counts)
                    start = np.repeat(left - (np.cumsum(counts) - counts), counts)
                    s = self.segs[np.arange(len(q)) + start]
                    d = _point_segment_distance(x[q], y[q], self.ax[s], self.ay[s], self.bx[s],
                                                self.by[s])
                    np.minimum.at(best[lo:hi], q, d)
        return best


def _point_segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy
    with np.errstate(invalid="ignore", divide="ignore"):
        t = np.where(ll > 0, ((px - ax) * dx + (py - ay) * dy) / np.where(ll > 0, ll, 1), 0.0)
    t = np.clip(t, 0.0, 1.0)
    return np.hypot(px - (ax + t * dx), py - (ay + t * dy))


def _samples(ax, ay, bx, by, step):
    length = np.hypot(bx - ax, by - ay)
    steps = np.ceil(length / step).astype(np.int64) + 1
    total = int(steps.sum())
    seg = np.repeat(np.arange(len(ax)), steps)
    first = np.repeat(np.cumsum(steps) - steps, steps)
    k = np.arange(total) - first
    t = k / np.maximum(steps[seg] - 1, 1)
    return ax[seg] + (bx[seg] - ax[seg]) * t, ay[seg] + (by[seg] - ay[seg]) * t, seg


def _one_way(src, dst, src_sel, dst_sel, tolerance, step, cell):
    sax, say, sbx, sby = [a[src_sel] for a in src.arrays()]
    dax, day, dbx, dby = [a[dst_sel] for a in dst.arrays()]
    labels = src.label_array()[src_sel]
    px, py, seg = _samples(sax, say, sbx, sby, step)
    index = SegmentIndex(dax, day, dbx, dby, tolerance, cell)
    d = index.distances(px, py)
    bad = d > tolerance
    finite = d[np.isfinite(d)]
    result = {"points": int(len(px)), "outside": int(bad.sum()),
              "max_distance": float(finite.max()) if len(finite) else 0.0,
              "far": int(np.isinf(d).sum())}
    if bad.any():
        by_label = {}
        for label in labels[seg[bad]]:
            by_label[label] = by_label.get(label, 0) + 1
        result["outside_by_source"] = by_label
        i = int(np.argmax(np.where(bad, np.where(np.isinf(d), 1e300, d), -1)))
        result["worst_point"] = [float(px[i]), float(py[i])]
        result["worst_source"] = labels[seg[i]]
    return result


def compare(ours, theirs, tolerance, step, group_by_key=False):
    """Both directions; with group_by_key per key of the segments."""
    ours_keys = np.array([k if k is not None else -1 for k in ours.keys], np.int64)
    theirs_keys = np.array([k if k is not None else -1 for k in theirs.keys], np.int64)
    groups = {}
    if group_by_key:
        keys = sorted(set(ours_keys.tolist()) | set(theirs_keys.tolist()))
        for k in keys:
            groups[k] = (ours_keys == k, theirs_keys == k)
    else:
        groups[None] = (np.ones(len(ours_keys), bool), np.ones(len(theirs_keys), bool))
    # Cells of a few thousandths of the drawing's extent: few segments each,
    # and few cells per segment.
    coords = [a for g in (ours, theirs) if len(g) for a in g.arrays()]
    extent = max((float(np.ptp(np.concatenate(coords[i::2]))) for i in (0, 1)), default=0.0) \
        if coords else 0.0
    cell = extent / 4000.0
    results = []
    agree = True
    for key, (osel, tsel) in groups.items():
        ours_in = _one_way(ours, theirs, osel, tsel, tolerance, step, cell)
        theirs_in = _one_way(theirs, ours, tsel, osel, tolerance, step, cell)
        ok = ours_in["outside"] == 0 and theirs_in["outside"] == 0
        agree = agree and ok
        entry = {"ours_within_theirs": ours_in, "theirs_within_ours": theirs_in, "agree": ok}
        if key is not None:
            entry["key"] = int(key)
        results.append(entry)
    return agree, results


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("dxf")
    ap.add_argument("zrg", nargs="?")
    ap.add_argument("--types", action="store_true", help="print the drawn entity types")
    ap.add_argument("--zrg-tool", default="zrg")
    ap.add_argument("--zrg-json", help="the output of `zrg dump --json` instead of running it")
    ap.add_argument("--tolerance", type=float, default=0.011)
    ap.add_argument("--flatten", type=float, default=0.0005)
    ap.add_argument("--step", type=float, default=None,
                    help="sample spacing (default: 4 × tolerance, at most 1/20000 of the extent)")
    ap.add_argument("--dxf-mode", dest="mode", choices=["auto", "r12", "modern"], default="auto")
    ap.add_argument("--units")
    ap.add_argument("--factor", type=float)
    ap.add_argument("--group-by", choices=["none", "color"], default="none")
    ap.add_argument("--json", dest="json_out")
    ap.add_argument("-q", "--quiet", action="store_true")
    args = ap.parse_args(argv)

    try:
        doc, _auditor = recover.readfile(args.dxf)
    except Exception as exc:
        sys.stderr.write("ezdxf_compare: %s: %s\n" % (args.dxf, exc))
        return 2
    if args.types:
        for kind, n in sorted(drawn_types(doc).items()):
            print("%s %d" % (kind, n))
        return 0
    if not args.zrg and not args.zrg_json:
        ap.error("a ZRG file or --zrg-json is needed")

    factor = args.factor or unit_factor(doc, args.mode, args.units)
    ref = reference_geometry(doc, factor, args.flatten)
    if args.zrg_json:
        with open(args.zrg_json) as f:
            dump = json.load(f)
    else:
        dump = read_zrg_dump(args.zrg, args.zrg_tool)
    ours = zrg_geometry(dump, args.flatten)

    step = args.step
    if step is None:
        allx = ours.arrays()[0]
        extent = float(np.ptp(allx)) if len(allx) else 0.0
        step = max(4 * args.tolerance, extent / 20000.0)
    agree, results = compare(ours, ref.geometry, args.tolerance, step,
                             args.group_by == "color")
    report = {
        "dxf": args.dxf, "factor": factor, "tolerance": args.tolerance, "step": step,
        "agree": agree, "reference_entities": ref.geometry.counts,
        "reference_not_compared": ref.geometry.not_compared,
        "reference_not_drawable": ref.skipped, "our_records": ours.counts,
        "our_records_not_compared": ours.not_compared, "checks": results,
    }
    if args.json_out:
        with open(args.json_out, "w") as f:
            json.dump(report, f, indent=1, sort_keys=True)
    if not args.quiet or not agree:
        print(summary(report, failing_only=args.group_by == "color"))
    return 0 if agree else 1


def summary(report, failing_only=False):
    """A line for the drawing, one per check (per failing check with
    failing_only), and what ezdxf draws."""
    name = report["dxf"]
    checks = report["checks"]
    failing = [c for c in checks if not c["agree"]]
    ours = sum(c["ours_within_theirs"]["points"] for c in checks)
    theirs = sum(c["theirs_within_ours"]["points"] for c in checks)
    lines = ["%s: %s; %d %s, %d points of ours and %d of ezdxf's, tolerance %g" % (
        name, "DIFFER in %d" % len(failing) if failing else "agree", len(checks),
        "check" if len(checks) == 1 else "checks", ours, theirs, report["tolerance"])]
    for check in (failing if failing_only else checks):
        a, b = check["ours_within_theirs"], check["theirs_within_ours"]
        line = "  %s%s: ours within ezdxf's %d/%d (farthest %.3g), ezdxf's within ours %d/%d " \
            "(farthest %.3g)" % (
                "colour %06x " % check["key"] if "key" in check else "",
                "agree" if check["agree"] else "DIFFER", a["points"] - a["outside"], a["points"],
                a["max_distance"], b["points"] - b["outside"], b["points"], b["max_distance"])
        for label, part in (("ours", a), ("ezdxf's", b)):
            if part["outside"]:
                line += "; %d of %s off (%d with nothing near), the worst at %s from %s, %s" % (
                    part["outside"], label, part["far"], part["worst_point"],
                    part["worst_source"], part["outside_by_source"])
        lines.append(line)
    drawn = ", ".join("%d %s" % (n, k) for k, n in sorted(report["reference_entities"].items()))
    lines.append("  ezdxf draws %s" % (drawn or "nothing"))
    return "\n".join(lines)


if __name__ == "__main__":
    sys.exit(main())
