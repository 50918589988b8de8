// B-spline evaluation, flattening and fit-point interpolation.
#include "geom/spline.h"

#include <cmath>

namespace dz {
namespace {

HomPoint Lerp(const HomPoint& a, const HomPoint& b, double alpha) {
  const double beta = 1.0 - alpha;
  return {beta * a.wx + alpha * b.wx, beta * a.wy + alpha * b.wy, beta * a.w + alpha * b.w};
}

HomPoint Midpoint(const HomPoint& a, const HomPoint& b) {
  return {(a.wx + b.wx) * 0.5, (a.wy + b.wy) * 0.5, (a.w + b.w) * 0.5};
}

bool IsRational(const SplineCurve& s) {
  return !s.Weights.empty();
}

// A non-rational curve keeps w = 1 in principle; it is not divided by, so
// the rounding of the weights' sums cannot touch its points.
Vec2 Project(const HomPoint& h, bool rational) {
  if (!rational) return {h.wx, h.wy};
  return {h.wx / h.w, h.wy / h.w};
}

HomPoint ControlPoint(const SplineCurve& s, std::size_t i) {
  const Vec2 p = s.ControlPoints[i];
  if (!IsRational(s)) return {p.x, p.y, 1.0};
  const double w = s.Weights[i];
  return {w * p.x, w * p.y, w};
}

// The knot span k, degree <= k < count, with knot[k] <= t < knot[k + 1] and
// knot[k] < knot[k + 1]; at and past the ends, the first or last non-empty
// span.
std::size_t FindSpan(const SplineCurve& s, double t) {
  const std::size_t p = static_cast<std::size_t>(s.Degree);
  const std::size_t n = s.ControlPoints.size();
  const std::span<const double> u = s.Knots;
  if (!(t < u[n])) {
    std::size_t k = n - 1;
    while (!(u[k] < u[k + 1])) --k;  // the range is not empty: some span is
    return k;
  }
  if (!(t > u[p])) {
    std::size_t k = p;
    while (!(u[k] < u[k + 1])) ++k;
    return k;
  }
  std::size_t lo = p, hi = n;  // u[lo] <= t < u[hi]
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (t < u[mid])
      hi = mid;
    else
      lo = mid;
  }
  return lo;
}

// The blossom f(args[0], ..., args[p − 1]) of the polynomial piece on span k:
// de Boor's triangle with argument args[r − 1] on level r. All arguments
// equal to t give the curve point at t.
HomPoint Blossom(const SplineCurve& s, std::size_t k, const double* args,
                 std::array<HomPoint, kMaxSplineDegree + 1>& d) {
  const std::size_t p = static_cast<std::size_t>(s.Degree);
  const std::span<const double> u = s.Knots;
  for (std::size_t j = 0; j <= p; ++j) d[j] = ControlPoint(s, k - p + j);
  for (std::size_t r = 1; r <= p; ++r) {
    const double x = args[r - 1];
    for (std::size_t j = p; j >= r; --j) {
      const std::size_t i = k - p + j;
      // The interval [u[i], u[i + p + 1 − r]] contains span k: never empty.
      const double alpha = (x - u[i]) / (u[i + p + 1 - r] - u[i]);
      d[j] = Lerp(d[j - 1], d[j], alpha);
    }
  }
  return d[p];
}

double DistanceToSegmentSquared(Vec2 q, Vec2 a, Vec2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double qx = q.x - a.x, qy = q.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = 0.0;
  if (len2 > 0.0) {
    t = (qx * dx + qy * dy) / len2;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  }
  const double ex = qx - t * dx, ey = qy - t * dy;
  return ex * ex + ey * ey;
}

// True when every control point of the Bézier lies within the tolerance of
// the chord between its ends. A NaN distance counts as too far.
bool IsFlat(const HomPoint* b, int p, bool rational, double tolerance2) {
  const Vec2 a = Project(b[0], rational);
  const Vec2 z = Project(b[p], rational);
  for (int j = 1; j < p; ++j) {
    if (!(DistanceToSegmentSquared(Project(b[j], rational), a, z) <= tolerance2)) return false;
  }
  return true;
}

// de Casteljau at 1/2: left gets the first half, right the second; right
// may be b itself.
void Halve(const HomPoint* b, int p, HomPoint* left, HomPoint* right,
           std::array<HomPoint, kMaxSplineDegree + 1>& tmp) {
  for (int j = 0; j <= p; ++j) tmp[static_cast<std::size_t>(j)] = b[j];
  left[0] = tmp[0];
  right[p] = tmp[static_cast<std::size_t>(p)];
  for (int r = 1; r <= p; ++r) {
    for (int j = 0; j <= p - r; ++j) {
      const auto uj = static_cast<std::size_t>(j);
      tmp[uj] = Midpoint(tmp[uj], tmp[uj + 1]);
    }
    left[r] = tmp[0];
    right[p - r] = tmp[static_cast<std::size_t>(p - r)];
  }
}

// Counts and forwards the points of one flattening call.
struct Emitter {
  PointSink& sink;
  std::size_t count = 0;
  GeomStatus status = GeomStatus::Ok;
  Vec2 last;

  bool Emit(Vec2 p) {
    if (count == kMaxSplinePoints) {
      status = GeomStatus::TooManySegments;
      return false;
    }
    if (!sink.Add(p)) {
      status = GeomStatus::SinkFull;
      return false;
    }
    ++count;
    last = p;
    return true;
  }
};

// Flattens the Bézier in workspace.Pieces[0]: halved twice unconditionally
// (four pieces per span), then until flat or at the depth limit. Writes the
// end point of every accepted piece.
bool FlattenBezier(int p, bool rational, double tolerance2, SplineWorkspace& ws, Emitter& out,
                   bool& toleranceMissed) {
  std::size_t top = 1;
  ws.Pieces[0].Depth = 0;
  while (top > 0) {
    SplineWorkspace::Piece& piece = ws.Pieces[top - 1];
    const bool flat = IsFlat(piece.Points.data(), p, rational, tolerance2);
    if (piece.Depth >= 2 && (flat || piece.Depth == kMaxSplineDepth)) {
      if (!flat) toleranceMissed = true;
      if (!out.Emit(Project(piece.Points[static_cast<std::size_t>(p)], rational))) return false;
      --top;
      continue;
    }
    // The right half stays where the piece was and the left half goes above
    // it, to be taken next: the stack holds one right half per depth, at
    // most kMaxSplineDepth + 1 pieces.
    SplineWorkspace::Piece& left = ws.Pieces[top];
    Halve(piece.Points.data(), p, left.Points.data(), piece.Points.data(), ws.Scratch);
    left.Depth = ++piece.Depth;
    ++top;
  }
  return true;
}

}  // namespace

GeomStatus CheckSpline(const SplineCurve& s) {
  if (s.Degree < 1 || s.Degree > kMaxSplineDegree) return GeomStatus::DegreeOutOfRange;
  const std::size_t p = static_cast<std::size_t>(s.Degree);
  const std::size_t n = s.ControlPoints.size();
  if (n > kMaxSplineControlPoints) return GeomStatus::TooManyControlPoints;
  if (n < p + 1) return GeomStatus::TooFewControlPoints;
  if (s.Knots.size() != n + p + 1) return GeomStatus::KnotCountMismatch;
  for (std::size_t i = 0; i < s.Knots.size(); ++i) {
    if (!std::isfinite(s.Knots[i])) return GeomStatus::BadKnots;
    if (i > 0 && s.Knots[i] < s.Knots[i - 1]) return GeomStatus::BadKnots;
  }
  if (!(s.Knots[p] < s.Knots[n])) return GeomStatus::EmptyDomain;
  if (!s.Weights.empty()) {
    if (s.Weights.size() != n) return GeomStatus::BadWeights;
    for (double w : s.Weights)
      if (!(w > 0.0) || !std::isfinite(w)) return GeomStatus::BadWeights;
  }
  for (const Vec2& c : s.ControlPoints)
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return GeomStatus::BadPoint;
  return GeomStatus::Ok;
}

double SplineFirstParameter(const SplineCurve& s) {
  return s.Knots[static_cast<std::size_t>(s.Degree)];
}

double SplineLastParameter(const SplineCurve& s) {
  return s.Knots[s.ControlPoints.size()];
}

Vec2 SplinePoint(const SplineCurve& s, double t) {
  const double first = SplineFirstParameter(s), last = SplineLastParameter(s);
  t = t < first ? first : (t > last ? last : t);
  std::array<double, kMaxSplineDegree> args;
  args.fill(t);
  std::array<HomPoint, kMaxSplineDegree + 1> d;
  return Project(Blossom(s, FindSpan(s, t), args.data(), d), IsRational(s));
}

GeomStatus FlattenSpline(const SplineCurve& s, double tolerance, SplineWorkspace& workspace,
                         PointSink& sink) {
  if (!(tolerance > 0.0) || !std::isfinite(tolerance)) return GeomStatus::BadTolerance;
  const int p = s.Degree;
  const std::size_t up = static_cast<std::size_t>(p);
  const std::size_t n = s.ControlPoints.size();
  const bool rational = IsRational(s);
  const double tolerance2 = tolerance * tolerance;
  Emitter out{sink, 0, GeomStatus::Ok, {}};
  bool toleranceMissed = false;
  bool first = true;
  std::array<double, kMaxSplineDegree> args;
  for (std::size_t k = up; k < n; ++k) {
    const double a = s.Knots[k], b = s.Knots[k + 1];
    if (!(a < b)) continue;  // a multiple knot: no span
    // The Bézier form of span k: control point j is f(a, ..., a, b, ..., b)
    // with j arguments b.
    HomPoint* bezier = workspace.Pieces[0].Points.data();
    for (std::size_t j = 0; j <= up; ++j) {
      for (std::size_t r = 0; r < up; ++r) args[r] = r < up - j ? a : b;
      bezier[j] = Blossom(s, k, args.data(), workspace.Scratch);
    }
    // The first point of the curve, and of a span that does not continue the
    // curve (a knot of multiplicity degree + 1 may break it).
    const Vec2 start = Project(bezier[0], rational);
    const double gx = start.x - out.last.x, gy = start.y - out.last.y;
    if (first || !(gx * gx + gy * gy <= tolerance2)) {
      if (!out.Emit(start)) return out.status;
    }
    first = false;
    if (!FlattenBezier(p, rational, tolerance2, workspace, out, toleranceMissed)) return out.status;
  }
  return toleranceMissed ? GeomStatus::ToleranceNotReached : GeomStatus::Ok;
}

GeomStatus MakeClampedKnots(std::size_t count, int degree, std::span<double> out) {
  if (degree < 1 || degree > kMaxSplineDegree) return GeomStatus::DegreeOutOfRange;
  const std::size_t p = static_cast<std::size_t>(degree);
  if (count > kMaxSplineControlPoints) return GeomStatus::TooManyControlPoints;
  if (count < p + 1) return GeomStatus::TooFewControlPoints;
  if (out.size() < count + p + 1) return GeomStatus::KnotCountMismatch;
  for (std::size_t i = 0; i < count + p + 1; ++i) {
    const std::size_t v = i <= p ? 0 : (i >= count ? count - p : i - p);
    out[i] = static_cast<double>(v);
  }
  return GeomStatus::Ok;
}

namespace {

Vec3 Sub(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 Add(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 Times(Vec3 a, double k) {
  return {a.x * k, a.y * k, a.z * k};
}
double Length(Vec3 v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
double CrossLength(Vec3 u, Vec3 v) {
  return Length({u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x});
}
bool IsFinite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Equal(Vec3 a, Vec3 b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Akima's estimate of the tangent at one end of the points q (m of them, at
// least three), from the point differences next to it; the differences past
// the end are extrapolated linearly. atEnd picks the last point.
Vec3 EstimateEndTangent(const Vec3* q, std::size_t m, bool atEnd) {
  // d[i] = q[i] − q[i − 1] for the real differences; the rest extrapolated:
  // at the start d0 = 2·d1 − d2 and d−1 = 2·d0 − d1, at the end
  // dm = 2·d(m−1) − d(m−2) and d(m+1) = 2·dm − d(m−1).
  Vec3 d[4];  // the four differences around the end, in order
  if (!atEnd) {
    const Vec3 d1 = Sub(q[1], q[0]), d2 = Sub(q[2], q[1]);
    const Vec3 d0 = Sub(Times(d1, 2.0), d2);
    d[0] = Sub(Times(d0, 2.0), d1);
    d[1] = d0;
    d[2] = d1;
    d[3] = d2;
  } else {
    const Vec3 a = Sub(q[m - 2], q[m - 3]), b = Sub(q[m - 1], q[m - 2]);
    const Vec3 c = Sub(Times(b, 2.0), a);
    d[0] = a;
    d[1] = b;
    d[2] = c;
    d[3] = Sub(Times(c, 2.0), b);
  }
  const double v1 = CrossLength(d[0], d[1]);
  const double v2 = CrossLength(d[2], d[3]);
  // Straight neighbourhoods on both sides: the mean of the two differences.
  const double alpha = v1 + v2 > 0.0 ? v1 / (v1 + v2) : 0.5;
  return Add(Times(d[1], 1.0 - alpha), Times(d[2], alpha));
}

// The cubic basis functions N[0..3] of span s at u (u[s] <= x < u[s + 1]).
void CubicBasis(const double* u, std::size_t s, double x, double* basis) {
  double left[4], right[4];
  basis[0] = 1.0;
  for (std::size_t j = 1; j <= 3; ++j) {
    left[j] = x - u[s + 1 - j];
    right[j] = u[s + j] - x;
    double saved = 0.0;
    for (std::size_t r = 0; r < j; ++r) {
      const double temp = basis[r] / (right[r + 1] + left[j - r]);
      basis[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    basis[j] = saved;
  }
}

}  // namespace

GeomStatus InterpolateFitPoints(std::span<const Vec3> fitPoints, const Vec3* startTangent,
                                const Vec3* endTangent, SplineWorkspace& ws) {
  ws.FitControlCount = 0;
  if (fitPoints.size() > kMaxFitPoints) return GeomStatus::TooManyFitPoints;
  std::size_t m = 0;
  for (const Vec3& p : fitPoints) {
    if (!IsFinite(p)) return GeomStatus::BadPoint;
    if (m == 0 || !Equal(p, ws.FitPoints[m - 1])) ws.FitPoints[m++] = p;
  }
  if (m < 2) return GeomStatus::TooFewFitPoints;
  for (const Vec3* t : {startTangent, endTangent})
    if (t != nullptr && !IsFinite(*t)) return GeomStatus::BadPoint;
  const Vec3* q = ws.FitPoints.data();
  const std::size_t n = m - 1;  // the last fit point's index

  // Chord-length parameters from 0 to exactly 1: the last sum is the total.
  double total = 0.0;
  for (std::size_t i = 1; i < m; ++i) total += Length(Sub(q[i], q[i - 1]));
  if (!(total > 0.0) || !std::isfinite(total)) return GeomStatus::FitPointsTooClose;
  double* t = ws.FitParams.data();
  double sum = 0.0;
  t[0] = 0.0;
  for (std::size_t i = 1; i < m; ++i) {
    sum += Length(Sub(q[i], q[i - 1]));
    t[i] = sum / total;
    if (!(t[i] > t[i - 1])) return GeomStatus::FitPointsTooClose;
  }

  // End derivatives: the file's directions, or estimated ones, scaled to the
  // total chord length.
  const auto endDerivative = [&](const Vec3* given, bool atEnd) {
    Vec3 dir{};
    if (given != nullptr && Length(*given) > 0.0)
      dir = *given;
    else if (m >= 3)
      dir = EstimateEndTangent(q, m, atEnd);
    if (!(Length(dir) > 0.0) || !IsFinite(dir)) dir = atEnd ? Sub(q[n], q[n - 1]) : Sub(q[1], q[0]);
    return Times(dir, total / Length(dir));
  };
  const Vec3 d0 = endDerivative(startTangent, false);
  const Vec3 dn = endDerivative(endTangent, true);

  // Knots 0, 0, 0, 0, t1, ..., t(n−1), 1, 1, 1, 1 for the n + 3 control points.
  double* u = ws.FitKnots.data();
  const std::size_t count = n + 3;
  for (std::size_t i = 0; i < 4; ++i) {
    u[i] = 0.0;
    u[count + i] = 1.0;
  }
  for (std::size_t i = 1; i < n; ++i) u[3 + i] = t[i];

  Vec3* c = ws.FitControlPoints.data();
  c[0] = q[0];
  c[1] = Add(q[0], Times(d0, u[4] / 3.0));
  c[n + 2] = q[n];
  c[n + 1] = Sub(q[n], Times(dn, (1.0 - u[n + 2]) / 3.0));

  // The inner fit points: row k says N_k·c[k] + N_(k+1)·c[k+1] + N_(k+2)·c[k+2]
  // = q[k] at t[k], for k = 1 .. n − 1; unknowns c[2] .. c[n]. A tridiagonal
  // system, solved without pivoting (the matrix is totally positive).
  double* upper = ws.FitDiagonal.data();  // the modified upper diagonal, per row
  for (std::size_t k = 1; k < n; ++k) {
    double basis[4];
    CubicBasis(u, k + 3, t[k], basis);
    const double lower = basis[0], diagonal = basis[1], up = basis[2];
    Vec3 rhs = q[k];
    if (k == 1) rhs = Sub(rhs, Times(c[1], lower));
    if (k == n - 1) rhs = Sub(rhs, Times(c[n + 1], up));
    double pivot = diagonal;
    if (k > 1) {
      pivot = diagonal - lower * upper[k - 2];
      rhs = Sub(rhs, Times(c[k], lower));
    }
    upper[k - 1] = up / pivot;
    c[k + 1] = Times(rhs, 1.0 / pivot);
  }
  for (std::size_t k = n - 1; k >= 2; --k) c[k] = Sub(c[k], Times(c[k + 1], upper[k - 2]));
  ws.FitControlCount = count;
  return GeomStatus::Ok;
}

}  // namespace dz
