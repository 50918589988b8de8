#!/usr/bin/env python3
"""Random modern drawings for the differential check against ezdxf.

    random_drawing.py SEED OUT.DXF [--entities N]

The same seed gives the same drawing. Every entity has a true colour (420)
of its own, so that the check can take our records and ezdxf's geometry
apart entity by entity (ezdxf_compare.py --group-by color); the entities of
a block keep their colours in every insert of it.

What it draws, each with the cases that show faults:
  LWPOLYLINE  2 to 12 vertices, bulges (none, small, up to half circles and
              beyond, both signs), constant or per-vertex widths, open or
              closed, extrusion +Z, -Z or tilted with an elevation
  ELLIPSE     full or arcs (across parameter 0 too), ratios 0.05 to 1,
              extrusion +Z, -Z or tilted (the major axis in the plane)
  SPLINE      degree 1 to 5 by control points: clamped, unclamped uniform,
              closed periodic, rational; cubic by fit points, with or
              without end tangents
  3DFACE      corners in space, triangles, any invisible edges
  and LINE, ARC, CIRCLE, SOLID, TRACE, POINT, POLYLINE with bulges, and
  blocks of these inserted mirrored, rotated, scaled unequally and nested.
Drawing units: unitless, inches or millimetres ($INSUNITS 0, 1 or 4).
"""
import argparse
import math
import random
import sys

try:
    import ezdxf
    from ezdxf.math import Vec3
except ImportError:
    sys.stderr.write("python3-ezdxf is not installed\n")
    sys.exit(3)


class Drawer:
    def __init__(self, rng, doc):
        self.rng = rng
        self.doc = doc
        self.colour = 0

    def attribs(self):
        # Colours 0x000001 upwards, one per entity.
        self.colour += 1
        return {"true_color": self.colour, "layer": "0"}

    def point(self, spread=400.0):
        r = self.rng
        return (r.uniform(-spread, spread), r.uniform(-spread, spread))

    def extrusion(self):
        r = self.rng.random()
        if r < 0.5:
            return (0.0, 0.0, 1.0)
        if r < 0.75:
            return (0.0, 0.0, -1.0)
        v = Vec3(self.rng.uniform(-1, 1), self.rng.uniform(-1, 1), self.rng.uniform(0.2, 1))
        return tuple(v.normalize())

    def lwpolyline(self, space):
        r = self.rng
        n = r.randint(2, 12)
        cx, cy = self.point()
        widths = r.choice(["none", "constant", "vertex"])
        points = []
        for _ in range(n):
            x, y = cx + r.uniform(-60, 60), cy + r.uniform(-60, 60)
            bulge = r.choice([0.0, 0.0, r.uniform(-0.5, 0.5), r.uniform(-2.5, 2.5), 1.0, -1.0])
            sw = ew = 0.0
            if widths == "vertex":
                sw, ew = r.choice([0.0, r.uniform(0, 3)]), r.uniform(0, 3)
            points.append((x, y, sw, ew, bulge))
        attribs = self.attribs()
        if widths == "constant":
            attribs["const_width"] = r.uniform(0.1, 2.0)
        attribs["extrusion"] = self.extrusion()
        if attribs["extrusion"] != (0.0, 0.0, 1.0) and r.random() < 0.5:
            attribs["elevation"] = r.uniform(-50, 50)
        e = space.add_lwpolyline(points, format="xyseb", dxfattribs=attribs)
        e.closed = r.random() < 0.5

    def ellipse(self, space):
        r = self.rng
        n = Vec3(self.extrusion())
        # A major axis in the plane of the extrusion.
        helper = Vec3(1, 0, 0) if abs(n.x) < 0.9 else Vec3(0, 1, 0)
        u = n.cross(helper).normalize()
        v = n.cross(u)
        angle = r.uniform(0, math.tau)
        length = r.uniform(5, 120)
        major = (u * math.cos(angle) + v * math.sin(angle)) * length
        kind = r.random()
        if kind < 0.3:
            start, end = 0.0, math.tau
        elif kind < 0.6:  # across parameter 0: about 70 % of the ellipse
            start = r.uniform(4.0, 6.0)
            end = start + 0.7 * math.tau - math.tau
        else:
            start, end = r.uniform(0, math.tau), r.uniform(0, math.tau)
        cx, cy = self.point()
        space.add_ellipse((cx, cy, r.uniform(-20, 20)), major_axis=major,
                          ratio=r.uniform(0.05, 1.0), start_param=start, end_param=end,
                          dxfattribs={**self.attribs(), "extrusion": tuple(n)})

    def spline(self, space):
        r = self.rng
        cx, cy = self.point()
        kind = r.choice(["clamped", "uniform", "closed", "rational", "fit", "fit-tangents"])
        degree = r.randint(1, 5)
        # ezdxf reads a spline of fit points from three points on.
        count = r.randint(max(3, degree + 1), 12)
        points = [(cx + r.uniform(-80, 80), cy + r.uniform(-80, 80), r.uniform(-10, 10))
                  for _ in range(count)]
        attribs = self.attribs()
        if kind.startswith("fit"):
            e = space.add_spline(points, dxfattribs=attribs)
            if kind == "fit-tangents":
                e.dxf.start_tangent = (r.uniform(-1, 1), r.uniform(-1, 1), 0)
                e.dxf.end_tangent = (r.uniform(-1, 1), r.uniform(-1, 1), 0)
            return
        e = space.add_spline(dxfattribs=attribs)
        if kind == "clamped":
            e.set_open_uniform(points, degree)
        elif kind == "uniform":
            e.set_uniform(points, degree)
        elif kind == "closed":
            e.set_closed(points, degree)
        else:
            e.set_open_rational(points, [r.uniform(0.2, 5) for _ in points], degree)

    def face(self, space):
        r = self.rng
        cx, cy = self.point()
        corners = [(cx + r.uniform(-50, 50), cy + r.uniform(-50, 50), r.uniform(-30, 30))
                   for _ in range(4)]
        if r.random() < 0.3:
            corners[3] = corners[2]
        e = space.add_3dface(corners, dxfattribs=self.attribs())
        e.dxf.invisible = r.randint(0, 15)

    def simple(self, space):
        r = self.rng
        kind = r.choice(["line", "arc", "circle", "solid", "trace", "point", "polyline"])
        cx, cy = self.point()
        a = self.attribs()
        if kind == "line":
            space.add_line((cx, cy), (cx + r.uniform(-90, 90), cy + r.uniform(-90, 90)),
                           dxfattribs=a)
        elif kind == "arc":
            space.add_arc((cx, cy), r.uniform(1, 80), r.uniform(0, 360), r.uniform(0, 360),
                          dxfattribs={**a, "extrusion": self.extrusion()})
        elif kind == "circle":
            space.add_circle((cx, cy), r.uniform(1, 80),
                             dxfattribs={**a, "extrusion": self.extrusion()})
        elif kind in ("solid", "trace"):
            pts = [(cx + r.uniform(-40, 40), cy + r.uniform(-40, 40)) for _ in range(4)]
            add = space.add_solid if kind == "solid" else space.add_trace
            add(pts, dxfattribs={**a, "extrusion": self.extrusion()})
        elif kind == "point":
            space.add_point((cx, cy), dxfattribs=a)
        else:
            pts = [(cx + r.uniform(-60, 60), cy + r.uniform(-60, 60), 0, 0,
                    r.choice([0.0, r.uniform(-1.5, 1.5)])) for _ in range(r.randint(2, 6))]
            e = space.add_polyline2d([p[:2] for p in pts], dxfattribs=a)
            for v, p in zip(e.vertices, pts):
                v.dxf.bulge = p[4]
            e.close(r.random() < 0.5)

    def any(self, space):
        self.rng.choice([self.lwpolyline, self.ellipse, self.spline, self.face,
                         self.simple])(space)


DEFAULT_ENTITIES = 60


def make_drawing(seed, entities=DEFAULT_ENTITIES):
    rng = random.Random(seed)
    doc = ezdxf.new("R2018")
    doc.header["$INSUNITS"] = rng.choice([0, 1, 4])
    d = Drawer(rng, doc)
    msp = doc.modelspace()
    # Two blocks, the second holding an insert of the first.
    inner = doc.blocks.new("INNER", base_point=(10, 5))
    for _ in range(6):
        d.any(inner)
    outer = doc.blocks.new("OUTER")
    for _ in range(3):
        d.any(outer)
    outer.add_blockref("INNER", (30, -20), dxfattribs={"xscale": -1.5, "yscale": 0.5,
                                                       "rotation": 30})
    for _ in range(entities):
        d.any(msp)
    for _ in range(4):
        sx = rng.choice([1.0, -1.0, 2.0, 0.5]) * rng.uniform(0.5, 2)
        sy = rng.choice([1.0, -1.0]) * rng.uniform(0.5, 2)
        msp.add_blockref(rng.choice(["INNER", "OUTER"]), d.point(),
                         dxfattribs={"xscale": sx, "yscale": sy,
                                     "rotation": rng.uniform(0, 360)})
    return doc


def main():
    ap = argparse.ArgumentParser(description="A random modern drawing.")
    ap.add_argument("seed", type=int)
    ap.add_argument("out")
    ap.add_argument("--entities", type=int, default=DEFAULT_ENTITIES)
    args = ap.parse_args()
    make_drawing(args.seed, args.entities).saveas(args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
