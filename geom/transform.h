// Two-dimensional affine transformations: the placement of inserted blocks
// and the frame of text characters.
#pragma once

namespace dz {

// Maps (x, y) to (a·x + c·y + e, b·x + d·y + f).
struct Transform {
  double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;
};

struct Point {
  double x = 0.0, y = 0.0;
};

// The placement in force while block entities are converted.
struct TransformState {
  Transform CurrentTransform;
  double CurrentAngle = 0.0;  // radians, kept in [0, 2π]
  double CurrentScaleX = 1.0;
  double CurrentScaleY = 1.0;
};

// Each modifying operation appends its step after the existing mapping.
void SetIdentity(Transform& m);
void Translate(Transform& m, double dx, double dy);
void Scale(Transform& m, double sx, double sy);
void Rotate(Transform& m, double angle);
void MirrorX(Transform& m);
void MirrorY(Transform& m);
void ShearX(Transform& m, double k);
// m becomes outer ∘ m: first m, then outer. outer must not be m.
void Compose(Transform& m, const Transform& outer);
// dst = m(src); dst and src may be the same point. Inline: every record of
// the converter maps its points through it.
inline void TransformPoint(Point& dst, const Point& src, const Transform& m) {
  const double x = src.x, y = src.y;
  dst.x = m.a * x + m.c * y + m.e;
  dst.y = m.b * x + m.d * y + m.f;
}

void ResetTransformState(TransformState& state);

}  // namespace dz
