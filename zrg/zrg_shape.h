// What a ZRG record draws: its shape in drawing millimetres, its colour,
// line style and width, read from the record's fields; the box around a
// shape, and the fit of a drawing's box into a page with y up.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "zrg/zrg_reader.h"

namespace dz {

struct ZrgPoint {
  double X = 0.0, Y = 0.0;
};

struct ZrgShape {
  enum class Kind { Line, Polygon, Ellipse, Arc, Text };
  Kind ShapeKind = Kind::Line;
  // Line: 2 points; polygon: 4 corners in outline order.
  std::array<ZrgPoint, 4> Points{};
  // Ellipse and arc: M + cos t * U + sin t * V, t from Start to Start + Sweep
  // (an arc whose end equals its start is a whole turn). Text: the glyph
  // frame, U one grid unit along the baseline and V one upwards (20 units
  // are the text's height), at the insertion point Centre.
  ZrgPoint Centre, U, V;
  double Start = 0.0, Sweep = 0.0;
  std::string Text;  // Windows ANSI code page
  bool Fill = false, Stroke = true;
  uint32_t Color = 0;  // R + 256 G + 65536 B
  uint16_t LineType = 0, LineWidth = 0, Layer = 0;
};

// The shape of a record of a known kind whose entries fit it; false for
// every other record (those are not drawn).
bool DecodeShape(const ZrgRecord& record, ZrgShape& shape);

// A point on an ellipse or arc shape.
ZrgPoint ShapePoint(const ZrgShape& shape, double t);

// Text boxes are estimated from the number of characters: a character is
// taken as this many grid units wide, the text from 6 units below its
// baseline to 20 above (the height of capitals).
inline constexpr double kTextAdvanceUnits = 12.0;

struct ZrgBox {
  bool Empty = true;
  double MinX = 0.0, MinY = 0.0, MaxX = 0.0, MaxY = 0.0;
  void Add(ZrgPoint p);
  void Add(const ZrgBox& box);
};

// The shape's box: exact for lines, polygons, ellipses and arcs,
// estimated for texts.
ZrgBox ShapeBox(const ZrgShape& shape);

// Drawing millimetres to page units: x' = OffsetX + Scale * x,
// y' = OffsetY - Scale * y (the page's y runs down).
struct ZrgPageFit {
  double Scale = 1.0, OffsetX = 0.0, OffsetY = 0.0;
  ZrgPoint Map(ZrgPoint p) const { return {OffsetX + Scale * p.X, OffsetY - Scale * p.Y}; }
  ZrgPoint MapVector(ZrgPoint v) const { return {Scale * v.X, -Scale * v.Y}; }
};

// Fits box into the rectangle (x, y, width, height), centred, with margin
// page units left free on every side. An empty or single-point box is
// shown as a square of 1 mm around its point.
ZrgPageFit FitPage(const ZrgBox& box, double x, double y, double width, double height,
                   double margin);

// The page height for a page of the given width that shows box with the
// margin, at most maxHeight (and at least 2 margins plus one unit).
double PageHeightFor(const ZrgBox& box, double width, double margin, double maxHeight);

}  // namespace dz
