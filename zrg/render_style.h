// How the renderer's two outputs (cairo and SVG) draw a record's style:
// page line width, dashes, colour, the text frame. Internal to the renderer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zrg/render.h"
#include "zrg/zrg_shape.h"

namespace dz {

// The record's line width on the page: LineWidth (1/100 mm of the drawing)
// at the page's scale, at least hairline.
double PageLineWidth(uint16_t lineWidth, double scale, double hairline);

// A line of no length is drawn as a dot of this radius.
bool IsPoint(const ZrgShape& shape);
double DotRadius(double pageLineWidth, double hairline);

// The dash lengths of a line style on the page for a line of the given
// width; 0 dashes for a continuous line.
struct DashPattern {
  std::array<double, 6> Lengths{};
  int Count = 0;
};
DashPattern DashesFor(uint16_t lineType, double pageLineWidth, double hairline);

// The colour drawn: the record's, or the contrasting one where the record
// has the background's colour.
uint32_t ShownColor(uint32_t color, RenderBackground background);

// The text frame on the page: the matrix (xx, yx, xy, yy, x0, y0) that maps
// font space (one unit a text height, y down) onto the page; false when
// the frame is singular or not finite (nothing is drawn).
struct TextFrame {
  double XX, YX, XY, YY, X0, Y0;
};
bool PageTextFrame(const ZrgShape& shape, const ZrgPageFit& fit, TextFrame& frame);

// The page's ellipse frame: centre and the images of the unit vectors;
// false when the frame is singular or not finite.
bool PageEllipseFrame(const ZrgShape& shape, const ZrgPageFit& fit, TextFrame& frame);

// The font's capital height per unit of font size, measured once per
// renderer (about 0.73 for common sans fonts).
double MeasureCapRatio();

// Liang-Barsky: cuts the segment a-b to the rectangle; false when nothing
// of it is inside.
bool ClipSegment(ZrgPoint& a, ZrgPoint& b, double x1, double y1, double x2, double y2);
// Sutherland-Hodgman: the part of the polygon inside the rectangle.
std::vector<ZrgPoint> ClipPolygon(std::vector<ZrgPoint> points, double x1, double y1, double x2,
                                  double y2);

// Bounds that keep page coordinates inside what the outputs draw exactly.
inline constexpr double kSafePageCoordinate = 1e6;

}  // namespace dz
