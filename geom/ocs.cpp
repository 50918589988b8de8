// The arbitrary-axis algorithm and the map from an entity's plane into world XY.
#include "geom/ocs.h"

#include <algorithm>
#include <cmath>

namespace dz {
namespace {

Vec3 Cross(Vec3 u, Vec3 v) {
  return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

// The unit vector along v, or false when v has no direction. v is scaled by
// its largest component first, so that no square overflows or vanishes, and
// the length is rounded once from extended precision: (0, 0, k) comes out as
// exactly (0, 0, ±1).
bool Normalize(Vec3 v, Vec3& unit) {
  const double m = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
  if (!(m > 0.0) || !std::isfinite(m)) return false;  // zero, NaN or infinite
  const long double x = v.x / m, y = v.y / m, z = v.z / m;
  const double length = static_cast<double>(std::sqrt(x * x + y * y + z * z));
  unit = {static_cast<double>(x / length), static_cast<double>(y / length),
          static_cast<double>(z / length)};
  return true;
}

// Adding +0.0 turns −0.0 into +0.0 and leaves every other value as it is.
double PositiveZero(double v) {
  return v + 0.0;
}

}  // namespace

GeomStatus ArbitraryAxes(Vec3 extrusion, OcsAxes& axes) {
  Vec3 n;
  if (!Normalize(extrusion, n)) {
    axes = OcsAxes{};
    return GeomStatus::DegenerateExtrusion;
  }
  const bool nearZ = std::fabs(n.x) < kArbitraryAxisLimit && std::fabs(n.y) < kArbitraryAxisLimit;
  const Vec3 x = nearZ ? Cross({0.0, 1.0, 0.0}, n) : Cross({0.0, 0.0, 1.0}, n);
  Vec3 ax, ay;
  // x is at least 1/64 long in both branches, and n and ax are orthogonal
  // unit vectors, so neither normalisation can fail.
  Normalize(x, ax);
  Normalize(Cross(n, ax), ay);
  axes = {ax, ay, n};
  return GeomStatus::Ok;
}

Vec3 OcsToWcs(const OcsAxes& axes, Vec3 p) {
  const Vec3& u = axes.X;
  const Vec3& v = axes.Y;
  const Vec3& w = axes.Z;
  return {u.x * p.x + v.x * p.y + w.x * p.z, u.y * p.x + v.y * p.y + w.y * p.z,
          u.z * p.x + v.z * p.y + w.z * p.z};
}

Vec3 WcsToOcs(const OcsAxes& axes, Vec3 p) {
  const auto dot = [&](const Vec3& u) { return u.x * p.x + u.y * p.y + u.z * p.z; };
  return {dot(axes.X), dot(axes.Y), dot(axes.Z)};
}

GeomStatus OcsMapToXy(Vec3 extrusion, double elevation, Affine2& map) {
  OcsAxes axes;
  const GeomStatus status = ArbitraryAxes(extrusion, axes);
  // The z axis of a ±Z extrusion has no XY part: the elevation, even an
  // infinite one, moves nothing.
  const double ex = axes.Z.x == 0.0 ? 0.0 : elevation * axes.Z.x;
  const double ey = axes.Z.y == 0.0 ? 0.0 : elevation * axes.Z.y;
  map = {PositiveZero(axes.X.x), PositiveZero(axes.X.y), PositiveZero(axes.Y.x),
         PositiveZero(axes.Y.y), PositiveZero(ex),       PositiveZero(ey)};
  return status;
}

bool IsWorldExtrusion(Vec3 extrusion) {
  return extrusion.x == 0.0 && extrusion.y == 0.0 && extrusion.z > 0.0 &&
         std::isfinite(extrusion.z);
}

}  // namespace dz
