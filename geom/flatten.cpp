// Arcs of circles and ellipses as polylines within a chordal tolerance.
#include "geom/flatten.h"

#include <cmath>

namespace dz {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
// Sweeps this close to 0 or 2π count as a full turn.
constexpr double kFullTurnSlack = 1e-12;

bool IsFinite(Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

// The largest singular value of the matrix with columns u and v: the longest
// semi-axis of the ellipse that u and v span as conjugate semi-diameters.
double SemiMajor(Vec2 u, Vec2 v) {
  const double s = u.x * u.x + u.y * u.y + v.x * v.x + v.y * v.y;
  const double det = u.x * v.y - u.y * v.x;
  const double disc = s * s - 4.0 * det * det;
  return std::sqrt((s + std::sqrt(disc > 0.0 ? disc : 0.0)) * 0.5);
}

Vec2 ArcPoint(const EllipticArc& arc, double t) {
  const double c = std::cos(t), s = std::sin(t);
  return {arc.Centre.x + c * arc.Axis0.x + s * arc.Axis90.x,
          arc.Centre.y + c * arc.Axis0.y + s * arc.Axis90.y};
}

bool IsUsable(const EllipticArc& arc) {
  return IsFinite(arc.Centre) && IsFinite(arc.Axis0) && IsFinite(arc.Axis90) &&
         std::isfinite(arc.Start) && std::isfinite(arc.End);
}

// Writes P(t_i) for i = first .. last of the n equal steps; the last step
// ends exactly at Start ± sweep.
bool WriteSteps(const EllipticArc& arc, double sweep, std::size_t n, std::size_t first,
                std::size_t last, PointSink& sink) {
  const double direction = arc.Clockwise ? -1.0 : 1.0;
  for (std::size_t i = first; i <= last; ++i) {
    const double fraction = i == n ? 1.0 : static_cast<double>(i) / static_cast<double>(n);
    if (!sink.Add(ArcPoint(arc, arc.Start + direction * (sweep * fraction)))) return false;
  }
  return true;
}

}  // namespace

double ArcSweep(double start, double end, bool clockwise) {
  const double d = clockwise ? start - end : end - start;
  if (d == 0.0) return 0.0;
  if (d > 0.0 && d < kTwoPi - kFullTurnSlack) return d;
  double r = std::fmod(d, kTwoPi);
  if (r < 0.0) r += kTwoPi;
  if (r < kFullTurnSlack || r > kTwoPi - kFullTurnSlack) return kTwoPi;
  return r;
}

EllipticArc CircleArc(Vec2 centre, double radius, double start, double end, bool clockwise) {
  return {centre, {radius, 0.0}, {0.0, radius}, start, end, clockwise};
}

EllipticArc EllipseArc(Vec2 centre, Vec2 majorAxis, double ratio, double start, double end,
                       bool clockwise) {
  return {centre, majorAxis, {-ratio * majorAxis.y, ratio * majorAxis.x}, start, end, clockwise};
}

double EllipseAngleToParameter(double ratio, double angle) {
  double t = std::atan2(std::sin(angle) / ratio, std::cos(angle));
  if (t < 0.0) t += kTwoPi;
  return t < kTwoPi ? t : 0.0;
}

EllipticArc HatchArcEdge(Vec2 centre, double radius, double start, double end, bool ccw) {
  if (ccw) return CircleArc(centre, radius, start, end, false);
  return CircleArc(centre, radius, -start, -end, true);
}

EllipticArc HatchEllipseEdge(Vec2 centre, Vec2 majorAxis, double ratio, double start, double end,
                             bool ccw) {
  const double sign = ccw ? 1.0 : -1.0;
  const double first = EllipseAngleToParameter(ratio, sign * start);
  double last = EllipseAngleToParameter(ratio, sign * end);
  // Angles a whole number of turns apart (0 and 360 degrees) are the whole
  // ellipse, whatever the rounding of their ends makes of them (both may
  // come out 0).
  const double span = end - start;
  if (span != 0.0 &&
      std::fabs(std::remainder(span, kTwoPi)) <= 1e-12 * std::fmax(1.0, std::fabs(span)))
    last = ccw ? first + kTwoPi : first - kTwoPi;
  return EllipseArc(centre, majorAxis, ratio, first, last, !ccw);
}

EllipticArc MapArc(const Affine2& m, const EllipticArc& arc) {
  return {MapPoint(m, arc.Centre),
          MapVector(m, arc.Axis0),
          MapVector(m, arc.Axis90),
          arc.Start,
          arc.End,
          arc.Clockwise};
}

EllipticArc ArcFromBulge(Vec2 p, Vec2 q, double bulge) {
  // The operations of the polyline segment writer, in its order.
  const double dx = q.x - p.x;
  const double dy = q.y - p.y;
  const double mx = (q.x + p.x) * 0.5;
  const double my = (q.y + p.y) * 0.5;
  const double k = ((1.0 - bulge * bulge) / bulge) * 0.25;
  const Vec2 m{mx - k * dy, my + k * dx};
  const long double rx = p.x - m.x;
  const long double ry = p.y - m.y;
  const double radius = static_cast<double>(std::sqrt(rx * rx + ry * ry));
  const double start = std::atan2(p.y - m.y, p.x - m.x);
  const double sweep = 4.0 * std::atan(std::fabs(bulge));
  const bool clockwise = bulge < 0.0;
  return CircleArc(m, radius, start, clockwise ? start - sweep : start + sweep, clockwise);
}

std::size_t ArcSegmentCount(const EllipticArc& arc, double tolerance) {
  const double sweep = ArcSweep(arc.Start, arc.End, arc.Clockwise);
  if (sweep == 0.0) return 0;
  const double a = SemiMajor(arc.Axis0, arc.Axis90);
  // a · (1 − cos(h / 2)) = 2a · sin²(h / 4) <= tolerance, in a form that
  // stays accurate for tolerances far below a.
  const double ratio = tolerance / (2.0 * a);
  double step = ratio >= 1.0 ? kPi : 4.0 * std::asin(std::sqrt(ratio));
  if (!(step <= kHalfPi)) step = kHalfPi;  // NaN (a = 0) included
  const double n = std::ceil(sweep / step);
  if (!(n <= static_cast<double>(kMaxArcSegments))) return kMaxArcSegments + 1;
  return n < 1.0 ? 1 : static_cast<std::size_t>(n);
}

GeomStatus FlattenArc(const EllipticArc& arc, double tolerance, PointSink& sink) {
  if (!(tolerance > 0.0) || !std::isfinite(tolerance)) return GeomStatus::BadTolerance;
  if (!IsUsable(arc)) return GeomStatus::BadPoint;
  const std::size_t n = ArcSegmentCount(arc, tolerance);
  if (n > kMaxArcSegments) return GeomStatus::TooManySegments;
  const double sweep = ArcSweep(arc.Start, arc.End, arc.Clockwise);
  return WriteSteps(arc, sweep, n, 0, n, sink) ? GeomStatus::Ok : GeomStatus::SinkFull;
}

GeomStatus FlattenBulge(Vec2 p, Vec2 q, double bulge, const Affine2& m, double tolerance,
                        PointSink& sink) {
  if (!(tolerance > 0.0) || !std::isfinite(tolerance)) return GeomStatus::BadTolerance;
  if (!IsFinite(p) || !IsFinite(q) || !std::isfinite(bulge)) return GeomStatus::BadPoint;
  const Vec2 from = MapPoint(m, p), to = MapPoint(m, q);
  std::size_t n = 1;
  EllipticArc arc;
  double sweep = 0.0;
  if (bulge != 0.0 && (p.x != q.x || p.y != q.y)) {
    arc = MapArc(m, ArcFromBulge(p, q, bulge));
    if (!IsUsable(arc)) return GeomStatus::BadPoint;
    n = ArcSegmentCount(arc, tolerance);
    if (n > kMaxArcSegments) return GeomStatus::TooManySegments;
    sweep = 4.0 * std::atan(std::fabs(bulge));
  }
  if (!sink.Add(from)) return GeomStatus::SinkFull;
  if (n > 1 && !WriteSteps(arc, sweep, n, 1, n - 1, sink)) return GeomStatus::SinkFull;
  return sink.Add(to) ? GeomStatus::Ok : GeomStatus::SinkFull;
}

}  // namespace dz
