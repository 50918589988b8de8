// Two-dimensional affine transformations.
#include "geom/transform.h"

#include <cmath>

namespace dz {

void SetIdentity(Transform& m) {
  m = Transform{};
}

void Translate(Transform& m, double dx, double dy) {
  m.e += dx;
  m.f += dy;
}

void Scale(Transform& m, double sx, double sy) {
  m.a *= sx;
  m.c *= sx;
  m.e *= sx;
  m.b *= sy;
  m.d *= sy;
  m.f *= sy;
}

void Rotate(Transform& m, double angle) {
  const double s = std::sin(angle);
  const double co = std::cos(angle);
  const Transform o = m;
  m.a = o.a * co - o.b * s;
  m.b = o.b * co + o.a * s;
  m.c = o.c * co - o.d * s;
  m.d = o.d * co + o.c * s;
  m.e = o.e * co - o.f * s;
  m.f = o.e * s + o.f * co;
}

void MirrorX(Transform& m) {
  m.a = -m.a;
  m.c = -m.c;
  m.e = -m.e;
}

void MirrorY(Transform& m) {
  m.b = -m.b;
  m.d = -m.d;
  m.f = -m.f;
}

void ShearX(Transform& m, double k) {
  m.a += k * m.b;
  m.c += k * m.d;
  m.e += k * m.f;
}

void Compose(Transform& m, const Transform& outer) {
  const Transform o = m;
  m.a = outer.a * o.a + outer.c * o.b;
  m.b = outer.b * o.a + outer.d * o.b;
  m.c = outer.a * o.c + outer.c * o.d;
  m.d = outer.b * o.c + outer.d * o.d;
  m.e = outer.a * o.e + outer.c * o.f + outer.e;
  m.f = outer.b * o.e + outer.d * o.f + outer.f;
}

void ResetTransformState(TransformState& state) {
  SetIdentity(state.CurrentTransform);
  state.CurrentAngle = 0.0;
  state.CurrentScaleX = 1.0;
  state.CurrentScaleY = 1.0;
}

}  // namespace dz
