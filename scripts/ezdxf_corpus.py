#!/usr/bin/env python3
"""Drawings converted by dxf2zrg against ezdxf's reading of them: the lines
(scripts/ezdxf_compare.py), the texts and the filled areas, one drawing or a
directory of them, with a table of the results.

    ezdxf_corpus.py --dxf2zrg PATH --zrg PATH [--json OUT] [-j N] DXF_OR_DIR ...
    ezdxf_corpus.py --dxf2zrg PATH --zrg PATH --list FILE --dir DIR
                        the drawings named in FILE (one a line, "#" comments)

Each drawing is converted (with --report), then checked three ways:
  lines    ezdxf_compare.py's check of every line, arc and curve both ways,
           without filled areas: our filled polygons and ezdxf's SOLID, TRACE
           and solid HATCH go to the area check instead (a hatch's triangles
           have inner edges that its boundary has not)
  texts    every text line ezdxf lays out (TEXT, visible ATTRIB, MTEXT, the
           embedded MTEXT of an ATTRIB, an ATTDEF outside blocks by its tag,
           in inserts, dimensions and tables) in pieces of 240 characters:
           each piece's Windows-1252 bytes ("?" for a character that page
           lacks) equal those of one of our text records, whose start lies
           within half the text height (left-aligned) or one height (centred,
           right-aligned, middle and bottom attachments) of ezdxf's; and every
           one of our records is such a piece. ezdxf lays the lines out with
           the converter's width estimate (a character 0.84 of the height)
           and without wrapping at the MTEXT's reference width, as the
           converter does; the strings come from ezdxf's MTEXT parser as
           tests/entities/mtext_ezdxf.py reads them
  areas    ours: the union of our filled polygons; ezdxf's: SOLID and TRACE,
           the solid HATCH paths that its hatch style fills, taken by the
           even-odd rule, and the arrowheads of dimensions and leaders.
           Rasterised on one grid (--pixels across the larger extent); each
           must cover --coverage of the other
A drawing agrees when all three do and the converter skipped nothing that
ezdxf draws. Exit status 0 when every drawing agrees, 1 otherwise, 77
(skipped) without ezdxf or numpy.
"""
import argparse
import glob
import json
import math
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ProcessPoolExecutor

import logging

# ezdxf's and matplotlib's notes on fonts and repaired files are not ours.
logging.getLogger("ezdxf").setLevel(logging.ERROR)
logging.getLogger("matplotlib").setLevel(logging.ERROR)

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "entities"))

try:
    import ezdxf
    from ezdxf import recover
    from ezdxf.addons.drawing.text import simplified_text_chunks
    from ezdxf.math import BSpline, ConstructionArc, Vec2, Vec3, bulge_to_arc, fit_points_to_cad_cv
    from ezdxf.tools.fonts import FontMeasurements
    from ezdxf.tools.text import plain_text
    import numpy as np
except ImportError as exc:  # pragma: no cover
    print("ezdxf_corpus: %s: skipped" % exc)
    sys.exit(77)

import ezdxf_compare as lines_check  # noqa: E402
from mtext_ezdxf import ezdxf_lines  # noqa: E402

CHARACTER_ADVANCE = 12.0 * 1.4 / 20.0  # as entities/text_lines.h estimates it
PIECE = 240
KIND_FILLED, KIND_TEXT = 6, 60
DECOMPOSED = {"DIMENSION", "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION", "LEADER", "ACAD_TABLE"}


# ------------------------------------------------------------ ezdxf's side

def _close(a, b):
    return math.isclose(a[0], b[0], rel_tol=1e-9, abs_tol=1e-9) and math.isclose(
        a[1], b[1], rel_tol=1e-9, abs_tol=1e-9)


def _arc_points(centre, radius, start, end, distance):
    """A counter-clockwise arc (angles in degrees) within distance."""
    arc = ConstructionArc(centre, radius, start, end)
    return [(p.x, p.y) for p in arc.flattening(max(distance, 1e-12))]


def _bulge_points(p, q, bulge, distance):
    if bulge == 0.0 or _close(p, q):
        return [p, q]
    centre, start, end, radius = bulge_to_arc(p, q, bulge)
    pts = _arc_points(centre, radius, math.degrees(start), math.degrees(end), distance)
    if not _close(pts[0], p):
        pts.reverse()
    pts[0], pts[-1] = p, q
    return pts


def _edge_points(edge, distance):
    kind = type(edge).__name__
    if kind == "LineEdge":
        return [tuple(edge.start), tuple(edge.end)]
    if kind == "ArcEdge":
        if abs(edge.radius) <= 1e-12:
            return None
        pts = _arc_points(edge.center, edge.radius, edge.start_angle, edge.end_angle, distance)
        return pts if edge.ccw else pts[::-1]
    if kind == "EllipseEdge":
        if Vec2(edge.major_axis).is_null:
            return None
        pts = [(v.x, v.y) for v in edge.construction_tool().flattening(distance)]
        return pts if edge.ccw else pts[::-1]
    # A spline edge: by its control points, or through its fit points.
    if edge.control_points:
        curve = BSpline(control_points=[Vec3(p) for p in edge.control_points], order=edge.degree + 1,
                        knots=edge.knot_values or None, weights=edge.weights or None)
    elif edge.fit_points:
        tangents = None
        if edge.start_tangent and edge.end_tangent:
            tangents = (Vec3(edge.start_tangent), Vec3(edge.end_tangent))
        curve = fit_points_to_cad_cv([Vec3(p) for p in edge.fit_points], tangents=tangents)
    else:
        return None
    return [(v.x, v.y) for v in curve.flattening(distance)]


def hatch_loops(hatch, paths, distance):
    """The rings of the boundary paths, flattened within distance on the true
    curves (ezdxf's paths take arcs as Bezier curves), joined as ezdxf joins
    the edges of a path; world coordinates."""
    ocs, elevation = hatch.ocs(), hatch.dxf.elevation.z
    loops = []
    for path in paths:
        if type(path).__name__ == "PolylinePath":
            v = path.vertices
            ring = []
            ends = len(v) if path.is_closed else len(v) - 1
            for i in range(max(ends, 0)):
                (x0, y0, b), (x1, y1, _) = v[i], v[(i + 1) % len(v)]
                seg = _bulge_points((x0, y0), (x1, y1), b, distance)
                ring += seg if not ring else seg[1:]
            loops.append(ring if ring else [(x, y) for x, y, _ in v])
            continue
        loop = None
        for edge in path.edges:
            seg = _edge_points(edge, distance)
            if not seg:
                continue
            if loop is None:
                loop = seg
            elif _close(loop[-1], seg[0]):
                loop += seg[1:]
            elif _close(loop[-1], seg[-1]):
                loop += seg[::-1][1:]
            elif _close(loop[0], seg[-1]):
                loop = seg + loop[1:]
            elif _close(loop[0], seg[0]):
                loop = loop[::-1] + seg[1:]
            elif len(loop) > 2 and _close(loop[0], loop[-1]):
                loops.append(loop)
                loop = seg
            else:
                loop += seg
        if loop:
            loops.append(loop)
    out = []
    for loop in loops:
        pts = [ocs.to_wcs(Vec3(x, y, elevation)) for x, y in loop]
        out.append([(p.x, p.y) for p in pts])
    return out


class FillCollector:
    """Replaces ezdxf_compare's handlers of filled entities: they give no
    lines, and their areas are kept for the area check."""

    def __init__(self):
        self.polygons = []  # (list of rings, each a list of (x, y)), one per entity

    def solid(self, e, ctx):
        corners = [v for v in e.wcs_vertices(close=False)]
        self.polygons.append([ctx.xy(corners)])
        return []

    def hatch(self, e, ctx):
        if not e.dxf.solid_fill:
            return [ctx.xy(ring + ring[:1]) for ring in hatch_loops(e, e.paths, ctx.distance)]
        rings = hatch_loops(e, e.paths.rendering_paths(e.dxf.hatch_style), ctx.distance)
        self.polygons.append([ctx.xy(ring) for ring in rings if len(ring) >= 3])
        return []


def _decompose_tables():
    """ezdxf 0.18 gives the entities of an ACAD_TABLE's block by the protocol
    method only: the line check takes them as it takes a dimension's."""
    from ezdxf.entities.acad_table import AcadTableBlockContent
    if not hasattr(AcadTableBlockContent, "virtual_entities"):
        AcadTableBlockContent.virtual_entities = AcadTableBlockContent.__virtual_entities__
    lines_check.DECOMPOSED_TYPES.add("ACAD_TABLE")


def reference(doc, factor, flatten):
    fills = FillCollector()
    saved = dict(lines_check.REFERENCE_HANDLERS)
    _decompose_tables()
    lines_check.REFERENCE_HANDLERS.update(
        {"SOLID": fills.solid, "TRACE": fills.solid, "HATCH": fills.hatch})
    try:
        ctx = lines_check.reference_geometry(doc, factor, flatten)
    finally:
        lines_check.REFERENCE_HANDLERS.clear()
        lines_check.REFERENCE_HANDLERS.update(saved)
    return ctx, fills.polygons


class MeasuringBackend:
    """What ezdxf's text layout asks of a backend, measured as the converter
    estimates a text."""

    def get_text_line_width(self, text, cap_height, font=None):
        return len(text) * CHARACTER_ADVANCE * cap_height

    def get_font_measurements(self, cap_height, font=None):
        return FontMeasurements(baseline=0, cap_height=cap_height, x_height=cap_height * 0.666,
                                descender_height=cap_height * 0.333)


def _attribute(e, name, default):
    try:
        return e.dxf.get(name, default)
    except Exception:  # an entity ezdxf keeps as tags (ACAD_TABLE)
        return default


def _visible_texts(entities, doc, block_layer, depth, out):
    for e in entities:
        kind = e.dxftype()
        if _attribute(e, "invisible", 0) == 1:
            continue
        layer = _attribute(e, "layer", "0")
        if block_layer is not None and layer == "0":
            layer = block_layer
        if lines_check._layer_hidden(doc, layer):
            continue
        if kind == "INSERT":
            if depth > 32:
                continue
            for ins in (list(e.multi_insert()) if e.mcount > 1 else [e]):
                # ezdxf moves the copies' attributes by their insertion point
                # only: their alignment point goes with it.
                offset = Vec3(ins.dxf.insert) - Vec3(e.dxf.insert)
                for att in ins.attribs:
                    if ins is not e and att.dxf.hasattr("align_point"):
                        att.dxf.align_point = Vec3(att.dxf.align_point) + offset
                for att in ins.attribs:
                    if not att.is_invisible and not lines_check._layer_hidden(
                            doc, att.dxf.get("layer", "0")):
                        out.append(att)
                try:
                    parts = list(ins.virtual_entities())
                except Exception:
                    continue
                _visible_texts(parts, doc, layer, depth + 1, out)
        elif kind in DECOMPOSED:
            try:
                parts = list(e.virtual_entities())
            except Exception:
                continue
            _visible_texts(parts, doc, block_layer, depth + 1, out)
        elif kind in ("TEXT", "MTEXT"):
            out.append(e)
            # The columns of an R2000 MTEXT are MTEXT entities of their own,
            # which ezdxf links to the first.
            columns = getattr(e, "_columns", None) if kind == "MTEXT" else None
            out.extend(getattr(columns, "linked_columns", []) if columns is not None else [])
        elif kind == "ATTDEF" and depth == 0 and not e.is_invisible:
            out.append(e)


def _cp1252(text):
    return text.encode("cp1252", errors="replace")


def text_pieces(doc, factor):
    """(bytes, (x, y), tolerance, what) of every piece of every text line."""
    texts = []
    _visible_texts(doc.modelspace(), doc, None, 0, texts)
    backend = MeasuringBackend()
    pieces = []
    for e in texts:
        kind = e.dxftype()
        if kind == "ATTRIB" and e.has_embedded_mtext_entity:
            e = e.virtual_mtext_entity()
            kind = "MTEXT"
        if kind == "MTEXT":
            strings = ezdxf_lines(e.text)
            e.dxf.discard("width")
            height = e.dxf.char_height
            left = e.dxf.attachment_point in (1, 4, 7)
        else:
            strings = [plain_text(e.dxf.tag if kind == "ATTDEF" else e.dxf.text)]
            height = e.dxf.height
            left = e.dxf.halign in (0, 3, 5)
        try:
            chunks = list(simplified_text_chunks(e, backend))
        except Exception as exc:  # a text ezdxf cannot lay out
            pieces.append((None, None, 0.0, "%s %s: %s" % (kind, e.dxf.handle, exc)))
            continue
        tolerance = (0.5 if left else 1.0) * abs(height) * factor
        for i, (line, transform, cap) in enumerate(chunks):
            if i >= len(strings):
                break
            data = _cp1252(strings[i])
            for k in range(0, len(data), PIECE):
                p = transform.transform(Vec3(k * CHARACTER_ADVANCE * cap, 0, 0))
                pieces.append((data[k:k + PIECE], (p.x * factor, p.y * factor), tolerance,
                               "%s %s" % (kind, e.dxf.handle)))
    return pieces


# ------------------------------------------------------------ our side

def our_texts(dump):
    out = []
    for rec in dump["records"]:
        if rec["ObjectKind"] != KIND_TEXT:
            continue
        entries = rec["entries"]
        data = b"".join(bytes.fromhex(en["bytes"])[:15] for en in entries if en["EntryKind"] == 0x40)
        data = data.rstrip(b"\0")
        out.append((data, (entries[0]["x"], entries[0]["y"])))
    return out


def our_fills(dump):
    polygons = []
    for rec in dump["records"]:
        if rec["ObjectKind"] == KIND_FILLED:
            polygons.append([[(en["x"], en["y"]) for en in rec["entries"] if en["EntryKind"] == 0]])
    return polygons


def without_filled(dump):
    return {"records": [r for r in dump["records"] if r["ObjectKind"] != KIND_FILLED]}


# ------------------------------------------------------------ the checks

def check_texts(expected, ours):
    unmatched = list(range(len(ours)))
    by_bytes = {}
    for i, (data, _) in enumerate(ours):
        by_bytes.setdefault(data, []).append(i)
    problems = []
    for data, point, tolerance, what in expected:
        if data is None:
            problems.append("ezdxf cannot lay out " + what)
            continue
        best, distance = None, math.inf
        for i in by_bytes.get(data, []):
            d = math.hypot(ours[i][1][0] - point[0], ours[i][1][1] - point[1])
            if d < distance:
                best, distance = i, d
        if best is None:
            problems.append("%s: %r missing" % (what, data))
        elif distance > tolerance:
            problems.append("%s: %r %.3g off (tolerance %.3g)" % (what, data, distance, tolerance))
            by_bytes[data].remove(best)
            unmatched.remove(best)
        else:
            by_bytes[data].remove(best)
            unmatched.remove(best)
    for i in unmatched:
        problems.append("extra text record %r at (%.6g, %.6g)" % (ours[i][0], *ours[i][1]))
    return {"expected": len(expected), "ours": len(ours), "problems": problems}


def _raster(polygons, box, pixels):
    """The pixels whose centres lie in the union of the polygons, each
    polygon (a list of rings) taken by the even-odd rule."""
    x0, y0, x1, y1 = box
    scale = pixels / max(x1 - x0, y1 - y0)
    w = max(1, int(math.ceil((x1 - x0) * scale)) + 2)
    h = max(1, int(math.ceil((y1 - y0) * scale)) + 2)
    diff = np.zeros((h, w + 1), np.int32)
    for rings in polygons:
        ax, ay, bx, by = [], [], [], []
        for ring in rings:
            if len(ring) < 3:
                continue
            for (px, py), (qx, qy) in zip(ring, ring[1:] + ring[:1]):
                ax.append((px - x0) * scale + 1)
                ay.append((y1 - py) * scale + 1)
                bx.append((qx - x0) * scale + 1)
                by.append((y1 - qy) * scale + 1)
        if not ax:
            continue
        ax, ay, bx, by = (np.array(v) for v in (ax, ay, bx, by))
        lo, hi = np.minimum(ay, by), np.maximum(ay, by)
        # The rows whose centre r + 0.5 lies in [lo, hi): a closed ring
        # crosses each row an even number of times.
        r0 = np.clip(np.ceil(lo - 0.5), 0, h).astype(np.int64)
        r1 = np.clip(np.ceil(hi - 0.5), 0, h).astype(np.int64)
        counts = np.maximum(r1 - r0, 0)
        if counts.sum() == 0:
            continue
        edge = np.repeat(np.arange(len(lo)), counts)
        rows = np.repeat(r0, counts) + (np.arange(counts.sum()) - np.repeat(np.cumsum(counts) - counts, counts))
        yc = rows + 0.5
        xs = ax[edge] + (yc - ay[edge]) * (bx[edge] - ax[edge]) / (by[edge] - ay[edge])
        order = np.lexsort((xs, rows))
        rows, xs = rows[order], xs[order]
        start = np.clip(np.ceil(xs[0::2] - 0.5), 0, w).astype(np.int64)
        end = np.clip(np.ceil(xs[1::2] - 0.5), 0, w).astype(np.int64)
        np.add.at(diff, (rows[0::2], start), 1)
        np.add.at(diff, (rows[0::2], end), -1)
    return np.cumsum(diff, axis=1)[:, :w] > 0


def check_fills(ours, theirs, pixels, coverage):
    points = [p for polys in (ours, theirs) for rings in polys for ring in rings for p in ring]
    if not points:
        return {"ours_pixels": 0, "ezdxf_pixels": 0, "agree": True}
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    box = (min(xs), min(ys), max(xs), max(ys))
    if box[2] - box[0] <= 0 and box[3] - box[1] <= 0:
        return {"ours_pixels": 0, "ezdxf_pixels": 0, "agree": True}
    a = _raster(ours, box, pixels)
    b = _raster(theirs, box, pixels)
    both = np.logical_and(a, b).sum()
    na, nb = int(a.sum()), int(b.sum())
    ours_in = both / na if na else 1.0
    theirs_in = both / nb if nb else 1.0
    return {"ours_pixels": na, "ezdxf_pixels": nb, "ours_covered": float(ours_in),
            "ezdxf_covered": float(theirs_in),
            "agree": ours_in >= coverage and theirs_in >= coverage}


ESCAPE = re.compile(rb"\\U\+([0-9a-fA-F]{4})")


PARTIAL = re.compile(rb"\\U\+[0-9a-fA-F]{0,3}$")


def _join_split_escapes(data):
    """An escape that an MTEXT chunk (3) cuts off and the next chunk (3 or 1)
    ends, moved whole into the next chunk: ezdxf decodes each chunk alone."""
    lines = data.split(b"\n")
    for i in range(1, len(lines) - 2, 1):
        value = lines[i].rstrip(b"\r")
        if lines[i - 1].strip() != b"3" or lines[i + 1].strip() not in (b"1", b"3"):
            continue
        m = PARTIAL.search(value)
        if m:
            cr = lines[i][len(value):]
            lines[i] = value[:m.start()] + cr
            lines[i + 2] = m.group(0) + lines[i + 2]
    return b"\n".join(lines)


def read_drawing(dxf):
    """ezdxf's reading; \\U+xxxx escapes with lower-case digits or cut in two
    by MTEXT chunks (which the converter reads and ezdxf's loader refuses) are
    put in upper case and joined first, a z scale of 0 of an INSERT (whose
    block ezdxf then cannot place; the converter drops z) becomes 1, and
    leaders are drawn as the converter draws them (see below)."""
    with open(dxf, "rb") as f:
        data = f.read()
    fixed = ESCAPE.sub(lambda m: b"\\U+" + m.group(1).upper(), _join_split_escapes(data))
    if fixed == data:
        doc = recover.readfile(dxf)[0]
    else:
        with tempfile.NamedTemporaryFile(suffix=".dxf", delete=False) as f:
            f.write(fixed)
        try:
            doc = recover.readfile(f.name)[0]
        finally:
            os.unlink(f.name)
    from ezdxf.entities import DimStyleOverride
    header = doc.header
    for layout in [doc.modelspace()] + list(doc.blocks):
        for e in layout.query("INSERT"):
            if e.dxf.get("zscale", 1.0) == 0.0:
                e.dxf.zscale = 1.0
        # Leaders as the converter draws them: no hook line (ezdxf's runs the
        # wrong way for hook direction 0), the arrowhead sized by the header's
        # $DIMASZ x $DIMSCALE, not by the leader's dimension style.
        for e in layout.query("LEADER"):
            e.dxf.has_hookline = 0
            override = DimStyleOverride(e)
            override.update({"dimasz": header.get("$DIMASZ", 0.18),
                             "dimscale": header.get("$DIMSCALE", 1.0) or 1.0, "dimldrblk": ""})
            override.commit()
    return doc


def _total_length(geometry):
    ax, ay, bx, by = geometry.arrays()
    return float(np.hypot(bx - ax, by - ay).sum()) if len(ax) else 0.0


def check_drawing(dxf, args):
    with tempfile.TemporaryDirectory() as work:
        zrg = os.path.join(work, "OUT.ZRG")
        report_path = os.path.join(work, "report.json")
        run = subprocess.run([args.dxf2zrg, "--report", report_path, dxf, zrg],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        result = {"dxf": os.path.basename(dxf), "exit": run.returncode,
                  "stderr": run.stderr.strip()}
        with open(report_path) as f:
            report = json.load(f)
        result["skipped"] = {name: counts["skipped"]
                             for name, counts in report.get("entities", {}).items()
                             if counts.get("skipped")}
        result["not_drawn"] = report.get("not_drawn", {})
        result["unfilled_patterns"] = report.get("unfilled_patterns", 0)
        if run.returncode != 0:
            result["agree"] = False
            return result
        dump = lines_check.read_zrg_dump(zrg, args.zrg)
    try:
        doc = read_drawing(dxf)
    except Exception as exc:
        result.update(agree=False, ezdxf_error=str(exc))
        return result
    factor = lines_check.unit_factor(doc)
    ctx, fills = reference(doc, factor, args.flatten)
    ours = lines_check.zrg_geometry(without_filled(dump), args.flatten)
    allx = ours.arrays()[0]
    extent = float(np.ptp(allx)) if len(allx) else 0.0
    # The check samples every segment at half the tolerance: a drawing whose
    # lines run for kilometres gets a tolerance that keeps that to about
    # --samples points (a millionth of its length per 100 points or so).
    total = max(_total_length(ours), _total_length(ctx.geometry))
    tolerance = max(args.tolerance, 2.0 * total / args.samples)
    step = max(4 * tolerance, extent / 20000.0)
    lines_agree, checks = lines_check.compare(ours, ctx.geometry, tolerance, step)
    result["lines"] = {"agree": lines_agree, "checks": checks, "tolerance": tolerance,
                       "ezdxf_cannot_draw": ctx.skipped}
    result["texts"] = check_texts(text_pieces(doc, factor), our_texts(dump))
    result["areas"] = check_fills(our_fills(dump), fills, args.pixels, args.coverage)
    drawn = lines_check.drawn_types(doc)
    result["skipped_drawn"] = {k: v for k, v in result["skipped"].items() if k in drawn}
    result["agree"] = (lines_agree and not result["texts"]["problems"] and
                       result["areas"]["agree"] and not result["skipped_drawn"])
    return result


def summary_row(r):
    def skipped(d):
        return ", ".join("%s %s" % (k, "/".join("%s %d" % (why, n) for why, n in v.items()))
                         for k, v in sorted(d.items()))
    if r["exit"] != 0:
        return "| %s | failed | | | | %s |" % (r["dxf"], r["stderr"].replace("\n", " "))
    if "ezdxf_error" in r:
        return "| %s | ezdxf cannot read it | | | | %s |" % (r["dxf"], r["ezdxf_error"])
    lines = r["lines"]
    a = [c["ours_within_theirs"] for c in lines["checks"]]
    b = [c["theirs_within_ours"] for c in lines["checks"]]
    lines_text = "ok" if lines["agree"] else "off %d/%d, missing %d/%d" % (
        sum(x["outside"] for x in a), sum(x["points"] for x in a),
        sum(x["outside"] for x in b), sum(x["points"] for x in b))
    lines_text += " (%.2g)" % lines["tolerance"]
    t = r["texts"]
    texts_text = "%d ok" % t["expected"] if not t["problems"] else "%d of %d" % (
        len(t["problems"]), t["expected"])
    ar = r["areas"]
    areas_text = "-" if not ar["ours_pixels"] and not ar["ezdxf_pixels"] else "%.1f/%.1f %%" % (
        100 * ar.get("ours_covered", 1), 100 * ar.get("ezdxf_covered", 1))
    notes = skipped(r["skipped"])
    if r["unfilled_patterns"]:
        notes += ("; " if notes else "") + "%d patterns as boundary" % r["unfilled_patterns"]
    return "| %s | %s | %s | %s | %s | %s |" % (
        r["dxf"], "agrees" if r["agree"] else "DIFFERS", lines_text, texts_text, areas_text, notes)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("inputs", nargs="*")
    ap.add_argument("--dxf2zrg", required=True)
    ap.add_argument("--zrg", required=True, help="the zrg tool")
    ap.add_argument("--tolerance", type=float, default=0.011,
                    help="of the line check, in ZRG units, at least (see --samples)")
    ap.add_argument("--samples", type=float, default=1e7,
                    help="points the line check may sample along a drawing's lines")
    ap.add_argument("--flatten", type=float, default=0.0005)
    ap.add_argument("--pixels", type=int, default=2000)
    ap.add_argument("--coverage", type=float, default=0.99)
    ap.add_argument("--json", dest="json_out")
    ap.add_argument("--list", help="a file naming the drawings, read from --dir")
    ap.add_argument("--dir", default=".")
    ap.add_argument("-j", "--jobs", type=int, default=1)
    ap.add_argument("-v", "--verbose", action="store_true", help="the problems of each drawing")
    args = ap.parse_args(argv)
    files = []
    for item in args.inputs:
        files += sorted(glob.glob(os.path.join(item, "*.dxf"))) if os.path.isdir(item) else [item]
    if args.list:
        with open(args.list) as f:
            files += [os.path.join(args.dir, line.strip()) for line in f
                      if line.strip() and not line.startswith("#")]
    if not files:
        ap.error("no drawings")
    results = []
    print("| drawing | result | lines (tolerance) | texts | areas (ours/ezdxf's covered) | skipped |")
    print("|---|---|---|---|---|---|")
    with ProcessPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for r in pool.map(check_drawing, files, [args] * len(files)):
            results.append(r)
            print(summary_row(r), flush=True)
            if args.verbose and not r["agree"] and r["exit"] == 0 and "ezdxf_error" not in r:
                for p in r["texts"]["problems"][:10]:
                    print("    text: " + p)
                for c in r["lines"]["checks"]:
                    for side in ("ours_within_theirs", "theirs_within_ours"):
                        if c[side]["outside"]:
                            print("    lines %s: %s at %s" % (
                                side, c[side].get("outside_by_source"), c[side].get("worst_point")))
    agreeing = sum(1 for r in results if r["agree"])
    print("\n%d of %d drawings agree" % (agreeing, len(results)))
    if args.json_out:
        with open(args.json_out, "w") as f:
            json.dump(results, f, indent=1, sort_keys=True, default=str)
    return 0 if agreeing == len(results) else 1


if __name__ == "__main__":
    sys.exit(main())
