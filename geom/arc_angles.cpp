// Parameter angles of elliptical arcs.
#include "geom/arc_angles.h"

#include <cmath>

#include "geom/angles.h"

namespace dz {

double VectorAngle(double dx, double dy) {
  if (dy == 0.0 && dx == 0.0) return 0.0;
  double t = std::atan2(dy, dx);
  // Only the rounding of this sum can reach 2π itself.
  if (t < 0.0) t += kTwoPi;
  return t;
}

void ArcParameterAngles(const Point& m, const Point& a90, const Point& a0, const Point& s,
                        const Point& e, double* startAngle, double* endAngle) {
  const Point e1{a90.x - m.x, a90.y - m.y};
  const Point e2{a0.x - m.x, a0.y - m.y};
  const Point dS{s.x - m.x, s.y - m.y};
  const Point dE{e.x - m.x, e.y - m.y};
  const double det = e1.x * e2.y - e1.y * e2.x;
  if (det == 0.0) {
    *startAngle = 0.0;
    *endAngle = 0.0;
    return;
  }
  // Q − m = b · e2 + a · e1; an affine map leaves a and b unchanged, so the
  // angles are those of the untransformed circular arc.
  const auto angleOf = [&](const Point& q) {
    const double a = (e2.y * q.x - e2.x * q.y) / det;
    const double b = (e1.x * q.y - e1.y * q.x) / det;
    return VectorAngle(b, a);
  };
  *startAngle = angleOf(dS);
  *endAngle = angleOf(dE);
}

}  // namespace dz
