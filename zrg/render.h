// ZRG renderer: draws the records of a ZRG file with cairo, onto any cairo
// context (a window, a preview) or into a PNG, SVG or PDF file, the drawing
// fitted to the page with y up. Records are streamed: memory does not grow
// with the file. Text is set in the fontconfig "sans-serif" font.
//
// How records are drawn:
// - colour: Color1, R + 256 G + 65536 B. A record in the background's own
//   colour (white on white, black on black) is drawn in the other one.
// - LineWidth: hundredths of a millimetre of the drawing, drawn at the
//   page's scale, never thinner than one device pixel (0 is a hairline).
// - LineType: 4 dashed, 6 dash-dot, 8 dash-dot-dot; every other style
//   continuous. The dashes keep their length on the page at every scale.
// - A line of no length (a point) is a dot as wide as the line.
// - FillMode 2 fills a polygon or ellipse, OutlineMode 1 strokes it.
// - Text: a frame of 20 grid units per text height; the capitals are as
//   high as 20 units of V, and a width factor of 1 (U = 1.4 V across)
//   gives the font's own proportions.
// - Records of unknown kinds, or whose entries do not fit their kind, are
//   not drawn.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zrg/zrg_shape.h"
#include "zrg/zrg_stream.h"

namespace dz {

enum class RenderBackground { White, Black, Transparent };
enum class RenderFormat { Png, Svg, Pdf };

struct RenderOptions {
  int Width = 1024;  // of the page: pixels (PNG), SVG pixels, PDF points
  RenderBackground Background = RenderBackground::White;
  std::vector<uint16_t> Layers;  // the layer indices to draw; empty: all
  bool Shows(uint16_t layer) const;
};

// The margin around the drawing, in page units, and the longest side of a
// page (a PNG of 8192 x 8192 pixels takes 256 MiB).
inline constexpr double kPageMargin = 16.0;
inline constexpr int kMaxPageSide = 8192;

// What a first pass over a file found: the box of the records shown and
// whether any record or the file cannot be drawn as the format means it.
struct ZrgScan {
  ZrgBox Box;
  std::size_t Records = 0, Shown = 0, Faults = 0;
};

// Checks the stream and measures what options show; every violation goes
// to onViolation (may be empty).
ZrgScan ScanZrg(ZrgStream& stream, const RenderOptions& options, const ViolationSink& onViolation);

// The ".png", ".svg" or ".pdf" at the end of path (any case); false for
// another ending.
bool RenderFormatOf(const std::string& path, RenderFormat& format);

// Draws the stream's records onto cr, box fitted into the rectangle
// (x, y, width, height) of cr's user space with a margin; paints no
// background (the caller's colour counts for the contrast rule). The
// stream is rewound first. False when the file could not be read again.
bool DrawZrg(cairo_t* cr, ZrgStream& stream, const ZrgBox& box, double x, double y, double width,
             double height, const RenderOptions& options, std::string& error);

// Renders the stream, whose scan gave box, into a file of the format.
// Same file, same bytes: no time stamps.
bool RenderZrg(ZrgStream& stream, const ZrgBox& box, const std::string& outPath,
               RenderFormat format, const RenderOptions& options, std::string& error);

// For a preview: opens and checks the file at path, and draws it onto cr
// fitted into the rectangle. False, with the reason (the first fault of a
// file that cannot be drawn), when it cannot.
bool DrawZrgFile(cairo_t* cr, const std::string& path, double x, double y, double width,
                 double height, const RenderOptions& options, std::string& error);

// The whole of "zrg render": opens and checks the ZRG file at path and
// renders it into outPath, whose ending (.png, .svg, .pdf) gives the
// format. Each message line goes to onMessage. Returns 0 when the picture
// is written, 1 when the file cannot be read or drawn or the picture not
// written (the check's list is given), 2 for a picture name of another
// ending.
using MessageSink = std::function<void(const std::string&)>;
inline constexpr std::size_t kMaxListedViolations = 1000;
int RenderZrgFile(const std::string& path, const std::string& outPath, const RenderOptions& options,
                  const MessageSink& onMessage);

}  // namespace dz
