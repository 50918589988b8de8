// Shapes of ZRG records, their boxes and the fit of a drawing into a page.
#include "zrg/zrg_shape.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zrg/records.h"

namespace dz {
namespace {

constexpr double kFullTurn = 6.283185307179586;  // 2 pi

ZrgPoint At(const ZrgEntry& e) {
  return {e.X, e.Y};
}
ZrgPoint Minus(ZrgPoint a, ZrgPoint b) {
  return {a.X - b.X, a.Y - b.Y};
}

bool EntriesAre(const ZrgRecord& r, std::initializer_list<uint8_t> kinds) {
  if (r.Entries.size() < kinds.size()) return false;
  std::size_t i = 0;
  for (uint8_t kind : kinds) {
    const ZrgEntry& e = r.Entries[i++];
    if (e.EntryKind != kind) return false;
    if (kind != EntryText && (!std::isfinite(e.X) || !std::isfinite(e.Y))) return false;
  }
  return true;
}

// Whether t lies on the arc that starts at start and runs sweep onwards.
bool OnSweep(double t, double start, double sweep) {
  double d = std::fmod(t - start, kFullTurn);
  if (d < 0) d += kFullTurn;
  return d <= sweep;
}

}  // namespace

bool DecodeShape(const ZrgRecord& r, ZrgShape& s) {
  const std::size_t n = r.EntryCount;
  switch (r.ObjectKind) {
    case KindLine:
      if (n != 2 || !EntriesAre(r, {EntryPoint, EntryPoint})) return false;
      s.ShapeKind = ZrgShape::Kind::Line;
      s.Points[0] = At(r.Entries[0]);
      s.Points[1] = At(r.Entries[1]);
      break;
    case KindFilled:
      if (n != 4 || !EntriesAre(r, {EntryPoint, EntryPoint, EntryPoint, EntryPoint})) return false;
      s.ShapeKind = ZrgShape::Kind::Polygon;
      for (std::size_t i = 0; i < 4; ++i) s.Points[i] = At(r.Entries[i]);
      break;
    case KindEllipse:
      if (n != 3 || !EntriesAre(r, {EntryPoint, EntryPoint, EntryPoint})) return false;
      s.ShapeKind = ZrgShape::Kind::Ellipse;
      s.Centre = At(r.Entries[0]);
      s.U = Minus(At(r.Entries[1]), s.Centre);
      s.V = Minus(At(r.Entries[2]), s.Centre);
      s.Start = 0.0;
      s.Sweep = kFullTurn;
      break;
    case KindArc: {
      if (n != 6 ||
          !EntriesAre(r, {EntryPoint, EntryPoint, EntryPoint, EntryPoint, EntryPoint, EntryParams}))
        return false;
      s.ShapeKind = ZrgShape::Kind::Arc;
      s.Centre = At(r.Entries[0]);
      s.V = Minus(At(r.Entries[1]), s.Centre);  // the 90 degree point comes first
      s.U = Minus(At(r.Entries[2]), s.Centre);
      const double start = r.Entries[5].X, end = r.Entries[5].Y;
      double sweep = std::fmod(end - start, kFullTurn);
      if (!(sweep > 0.0)) sweep += kFullTurn;  // equal angles: a whole turn
      s.Start = std::fmod(start, kFullTurn);
      s.Sweep = sweep;
      break;
    }
    case KindText: {
      if (n < 4 || n > 19 || !EntriesAre(r, {EntryPoint, EntryParams, EntryParams})) return false;
      s.ShapeKind = ZrgShape::Kind::Text;
      s.Centre = At(r.Entries[0]);
      s.U = At(r.Entries[1]);
      s.V = At(r.Entries[2]);
      s.Text.clear();
      for (std::size_t i = 3; i < r.Entries.size(); ++i) {
        if (r.Entries[i].EntryKind != EntryText) return false;
        s.Text += r.Entries[i].Text;
      }
      break;
    }
    default:
      return false;
  }
  const bool closed =
      s.ShapeKind == ZrgShape::Kind::Polygon || s.ShapeKind == ZrgShape::Kind::Ellipse;
  s.Fill = closed && r.FillMode == 2;
  s.Stroke = r.OutlineMode != 0 || !s.Fill;  // a record is never left invisible
  s.Color = r.Color1 & 0xFFFFFFu;
  s.LineType = r.LineType;
  s.LineWidth = r.LineWidth;
  s.Layer = r.LayerIndex;
  return true;
}

ZrgPoint ShapePoint(const ZrgShape& s, double t) {
  const double c = std::cos(t), si = std::sin(t);
  return {s.Centre.X + c * s.U.X + si * s.V.X, s.Centre.Y + c * s.U.Y + si * s.V.Y};
}

void ZrgBox::Add(ZrgPoint p) {
  if (Empty) {
    MinX = MaxX = p.X;
    MinY = MaxY = p.Y;
    Empty = false;
    return;
  }
  MinX = std::min(MinX, p.X);
  MaxX = std::max(MaxX, p.X);
  MinY = std::min(MinY, p.Y);
  MaxY = std::max(MaxY, p.Y);
}

void ZrgBox::Add(const ZrgBox& box) {
  if (box.Empty) return;
  Add(ZrgPoint{box.MinX, box.MinY});
  Add(ZrgPoint{box.MaxX, box.MaxY});
}

ZrgBox ShapeBox(const ZrgShape& s) {
  ZrgBox box;
  switch (s.ShapeKind) {
    case ZrgShape::Kind::Line:
      box.Add(s.Points[0]);
      box.Add(s.Points[1]);
      break;
    case ZrgShape::Kind::Polygon:
      for (const ZrgPoint& p : s.Points) box.Add(p);
      break;
    case ZrgShape::Kind::Ellipse:
    case ZrgShape::Kind::Arc: {
      box.Add(ShapePoint(s, s.Start));
      box.Add(ShapePoint(s, s.Start + s.Sweep));
      // x and y are extreme where their derivatives vanish: at atan2(V, U)
      // of the coordinate and half a turn further.
      const double tx = std::atan2(s.V.X, s.U.X), ty = std::atan2(s.V.Y, s.U.Y);
      for (double t : {tx, tx + kFullTurn / 2, ty, ty + kFullTurn / 2})
        if (OnSweep(t, s.Start, s.Sweep)) box.Add(ShapePoint(s, t));
      break;
    }
    case ZrgShape::Kind::Text: {
      const double along =
          kTextAdvanceUnits * static_cast<double>(std::max<std::size_t>(1, s.Text.size()));
      for (double a : {0.0, along})
        for (double b : {-6.0, 20.0})
          box.Add(ZrgPoint{s.Centre.X + a * s.U.X + b * s.V.X, s.Centre.Y + a * s.U.Y + b * s.V.Y});
      break;
    }
  }
  return box;
}

namespace {

// The box to show: a box without extent becomes 1 mm around its centre.
void ShownBox(const ZrgBox& box, double& minX, double& minY, double& w, double& h) {
  if (box.Empty) {
    minX = minY = -0.5;
    w = h = 1.0;
    return;
  }
  minX = box.MinX;
  minY = box.MinY;
  w = box.MaxX - box.MinX;
  h = box.MaxY - box.MinY;
  if (!std::isfinite(w) || !std::isfinite(h)) {
    // Coordinates that far apart have no useful scale: show them to the
    // largest double's scale instead of none.
    w = std::isfinite(w) ? w : 1.7e308;
    h = std::isfinite(h) ? h : 1.7e308;
  }
  if (w <= 0.0 && h <= 0.0) {
    minX -= 0.5;
    minY -= 0.5;
    w = h = 1.0;
  }
}

}  // namespace

ZrgPageFit FitPage(const ZrgBox& box, double x, double y, double width, double height,
                   double margin) {
  double minX, minY, w, h;
  ShownBox(box, minX, minY, w, h);
  const double innerW = std::max(1.0, width - 2 * margin);
  const double innerH = std::max(1.0, height - 2 * margin);
  constexpr double kNoBound = std::numeric_limits<double>::infinity();
  double scale = std::min(w > 0 ? innerW / w : kNoBound, h > 0 ? innerH / h : kNoBound);
  if (!std::isfinite(scale) || scale <= 0.0) scale = 1.0;
  ZrgPageFit fit;
  fit.Scale = scale;
  // Centred: the drawing's middle at the rectangle's middle.
  const double midX = minX + w / 2, midY = minY + h / 2;
  fit.OffsetX = x + width / 2 - scale * midX;
  fit.OffsetY = y + height / 2 + scale * midY;
  return fit;
}

double PageHeightFor(const ZrgBox& box, double width, double margin, double maxHeight) {
  double minX, minY, w, h;
  ShownBox(box, minX, minY, w, h);
  const double inner = std::max(1.0, width - 2 * margin);
  double height = 2 * margin + (w > 0 ? inner * (h / w) : inner);
  if (!std::isfinite(height) || height > maxHeight) height = maxHeight;
  return std::max(std::ceil(height), 2 * margin + 1);
}

}  // namespace dz
