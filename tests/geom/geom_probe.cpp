// Runs the geometry functions on cases read from standard input, one per
// line, and prints their results, for the differential check against ezdxf
// (ezdxf_diff.py). Lines:
//   spline TOL DEGREE N NK NW  x y ...(N pairs)  knots...(NK)  weights...(NW)
//   fit TOL NF NT  x y z ...(NF triples)  [start x y z  end x y z when NT = 2]
//   arc TOL CX CY R START END CCW          (a hatch arc edge as stored, radians)
//   ellipse TOL CX CY MX MY RATIO START END CCW   (a hatch ellipse edge as stored)
//   ocs EX EY EZ ELEVATION X Y
// Answers: "points M x y ..." (or "status CODE TEXT") for the curves,
// "ocs ux uy uz vx vy vz wx wy wz X Y Z a b c d e f" for ocs.
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "geom/flatten.h"
#include "geom/ocs.h"
#include "geom/spline.h"

namespace {

using namespace dz;

struct Print final : PointSink {
  std::vector<Vec2> points;
  bool Add(Vec2 p) override {
    points.push_back(p);
    return true;
  }
};

void Answer(GeomStatus status, const Print& out) {
  if (status != GeomStatus::Ok) {
    std::printf("status %d %s\n", static_cast<int>(status), GeomStatusText(status));
    return;
  }
  std::printf("points %zu", out.points.size());
  for (const Vec2& p : out.points) std::printf(" %.17g %.17g", p.x, p.y);
  std::printf("\n");
}

}  // namespace

int main() {
  auto ws = std::make_unique<SplineWorkspace>();
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string kind;
    double tol = 0;
    in >> kind;
    if (kind == "ocs") {
      Vec3 e;
      double elevation, x, y;
      in >> e.x >> e.y >> e.z >> elevation >> x >> y;
      OcsAxes axes;
      ArbitraryAxes(e, axes);
      const Vec3 w = OcsToWcs(axes, {x, y, elevation});
      Affine2 m;
      OcsMapToXy(e, elevation, m);
      std::printf("ocs");
      for (const Vec3& v : {axes.X, axes.Y, axes.Z, w})
        std::printf(" %.17g %.17g %.17g", v.x, v.y, v.z);
      std::printf(" %.17g %.17g %.17g %.17g %.17g %.17g\n", m.a, m.b, m.c, m.d, m.e, m.f);
      continue;
    }
    in >> tol;
    Print out;
    if (kind == "spline") {
      int degree;
      std::size_t n, nk, nw;
      in >> degree >> n >> nk >> nw;
      std::vector<Vec2> points(n);
      std::vector<double> knots(nk), weights(nw);
      for (Vec2& p : points) in >> p.x >> p.y;
      for (double& k : knots) in >> k;
      for (double& w : weights) in >> w;
      const SplineCurve s{degree, points, knots, weights};
      GeomStatus status = CheckSpline(s);
      if (status == GeomStatus::Ok) status = FlattenSpline(s, tol, *ws, out);
      Answer(status, out);
    } else if (kind == "fit") {
      std::size_t nf, nt;
      in >> nf >> nt;
      std::vector<Vec3> fit(nf);
      for (Vec3& p : fit) in >> p.x >> p.y >> p.z;
      Vec3 t[2];
      for (std::size_t i = 0; i < nt && i < 2; ++i) in >> t[i].x >> t[i].y >> t[i].z;
      GeomStatus status =
          InterpolateFitPoints(fit, nt == 2 ? &t[0] : nullptr, nt == 2 ? &t[1] : nullptr, *ws);
      if (status == GeomStatus::Ok) {
        std::vector<Vec2> control;
        for (std::size_t i = 0; i < ws->FitControlCount; ++i)
          control.push_back({ws->FitControlPoints[i].x, ws->FitControlPoints[i].y});
        const SplineCurve s{3, control, {ws->FitKnots.data(), ws->FitControlCount + 4}, {}};
        status = FlattenSpline(s, tol, *ws, out);
      }
      Answer(status, out);
    } else if (kind == "arc") {
      double cx, cy, r, start, end;
      int ccw;
      in >> cx >> cy >> r >> start >> end >> ccw;
      Answer(FlattenArc(HatchArcEdge({cx, cy}, r, start, end, ccw != 0), tol, out), out);
    } else if (kind == "ellipse") {
      double cx, cy, mx, my, ratio, start, end;
      int ccw;
      in >> cx >> cy >> mx >> my >> ratio >> start >> end >> ccw;
      Answer(
          FlattenArc(HatchEllipseEdge({cx, cy}, {mx, my}, ratio, start, end, ccw != 0), tol, out),
          out);
    } else {
      std::printf("status -1 unknown case\n");
    }
    std::fflush(stdout);
  }
  return 0;
}
