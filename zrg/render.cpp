// ZRG renderer on cairo: the scan that checks and measures a file, the
// drawing of each record kind, and the PNG and PDF pages.
#include "zrg/render.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zrg/ansi_text.h"
#include "zrg/render_style.h"
#include "zrg/render_svg.h"

namespace dz {
namespace {

constexpr double kFullTurn = 6.283185307179586;  // 2 pi

constexpr char kFontFamily[] = "sans-serif";

class CairoPainter {
 public:
  CairoPainter(cairo_t* cr, const ZrgPageFit& fit, const RenderOptions& options,
               cairo_font_face_t* face, double capRatio)
      : cr_(cr), fit_(fit), options_(options), face_(face), capRatio_(capRatio) {
    double dx = 1.0, dy = 0.0;
    cairo_device_to_user_distance(cr_, &dx, &dy);
    hairline_ = std::hypot(dx, dy);
    if (!(hairline_ > 0.0) || !std::isfinite(hairline_)) hairline_ = 1.0;
    cairo_clip_extents(cr_, &clipX1_, &clipY1_, &clipX2_, &clipY2_);
  }

  void Paint(const ZrgShape& s) {
    const double width = PageLineWidth(s.LineWidth, fit_.Scale, hairline_);
    // Records wholly outside the visible part cost nothing more.
    const ZrgBox box = ShapeBox(s);
    const ZrgPoint lo = fit_.Map({box.MinX, box.MaxY}), hi = fit_.Map({box.MaxX, box.MinY});
    const double pad = width;
    if (hi.X + pad < clipX1_ || lo.X - pad > clipX2_ || hi.Y + pad < clipY1_ ||
        lo.Y - pad > clipY2_)
      return;
    const bool safe =
        std::fabs(lo.X) < kSafePageCoordinate && std::fabs(lo.Y) < kSafePageCoordinate &&
        std::fabs(hi.X) < kSafePageCoordinate && std::fabs(hi.Y) < kSafePageCoordinate;
    SetColor(ShownColor(s.Color, options_.Background));
    switch (s.ShapeKind) {
      case ZrgShape::Kind::Line: {
        ZrgPoint a = fit_.Map(s.Points[0]), b = fit_.Map(s.Points[1]);
        if (IsPoint(s)) {
          // A line of no length is a point: a dot as wide as the line.
          cairo_new_path(cr_);
          cairo_arc(cr_, a.X, a.Y, DotRadius(width, hairline_), 0.0, kFullTurn);
          cairo_fill(cr_);
          return;
        }
        if (!safe && !ClipToView(a, b, pad)) return;
        cairo_move_to(cr_, a.X, a.Y);
        cairo_line_to(cr_, b.X, b.Y);
        Stroke(s, width);
        break;
      }
      case ZrgShape::Kind::Polygon: {
        std::vector<ZrgPoint> points;
        for (const ZrgPoint& p : s.Points) points.push_back(fit_.Map(p));
        if (!safe)
          points = ClipPolygon(std::move(points), clipX1_ - pad, clipY1_ - pad, clipX2_ + pad,
                               clipY2_ + pad);
        if (points.empty()) return;
        cairo_move_to(cr_, points[0].X, points[0].Y);
        for (std::size_t i = 1; i < points.size(); ++i)
          cairo_line_to(cr_, points[i].X, points[i].Y);
        cairo_close_path(cr_);
        FillAndStroke(s, width);
        break;
      }
      case ZrgShape::Kind::Ellipse:
      case ZrgShape::Kind::Arc:
        PaintCurve(s, width, safe, pad);
        break;
      case ZrgShape::Kind::Text:
        if (safe) PaintText(s);
        break;
    }
  }

 private:
  bool ClipToView(ZrgPoint& a, ZrgPoint& b, double pad) const {
    return ClipSegment(a, b, clipX1_ - pad, clipY1_ - pad, clipX2_ + pad, clipY2_ + pad);
  }

  void PaintCurve(const ZrgShape& s, double width, bool safe, double pad) {
    const bool closed = s.ShapeKind == ZrgShape::Kind::Ellipse;
    TextFrame f;
    if (safe && PageEllipseFrame(s, fit_, f)) {
      // The unit circle through the ellipse's frame: an exact curve.
      cairo_matrix_t m;
      cairo_matrix_init(&m, f.XX, f.YX, f.XY, f.YY, f.X0, f.Y0);
      cairo_save(cr_);
      cairo_transform(cr_, &m);
      cairo_new_path(cr_);
      if (closed) {
        cairo_arc(cr_, 0.0, 0.0, 1.0, 0.0, kFullTurn);
        cairo_close_path(cr_);
      } else {
        cairo_arc(cr_, 0.0, 0.0, 1.0, s.Start, s.Start + s.Sweep);
      }
      cairo_restore(cr_);  // the path stays; the stroke is measured on the page
      FillAndStroke(s, width);
      return;
    }
    // A flat frame (the curve is a segment) or one far off the page: as
    // short chords, each cut to the view.
    constexpr int kSteps = 512;
    ZrgPoint prev = fit_.Map(ShapePoint(s, s.Start));
    cairo_new_path(cr_);
    for (int i = 1; i <= kSteps; ++i) {
      const ZrgPoint next = fit_.Map(ShapePoint(s, s.Start + s.Sweep * i / kSteps));
      ZrgPoint a = prev, b = next;
      if (ClipToView(a, b, pad)) {
        cairo_move_to(cr_, a.X, a.Y);
        cairo_line_to(cr_, b.X, b.Y);
      }
      prev = next;
    }
    Stroke(s, width);
  }

  void PaintText(const ZrgShape& s) {
    TextFrame f;
    if (s.Text.empty() || !PageTextFrame(s, fit_, f)) return;
    const std::string text = AnsiToUtf8(s.Text, false);
    cairo_matrix_t m;
    cairo_matrix_init(&m, f.XX, f.YX, f.XY, f.YY, f.X0, f.Y0);
    cairo_save(cr_);
    cairo_transform(cr_, &m);
    cairo_set_font_face(cr_, face_);
    cairo_set_font_size(cr_, 1.0 / capRatio_);
    cairo_move_to(cr_, 0.0, 0.0);
    cairo_show_text(cr_, text.c_str());
    cairo_new_path(cr_);
    cairo_restore(cr_);
  }

  void SetColor(uint32_t c) {
    cairo_set_source_rgb(cr_, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                         ((c >> 16) & 0xFF) / 255.0);
  }

  void FillAndStroke(const ZrgShape& s, double width) {
    if (s.Fill) {
      if (s.Stroke) {
        cairo_fill_preserve(cr_);
      } else {
        cairo_fill(cr_);
        return;
      }
    }
    Stroke(s, width);
  }

  void Stroke(const ZrgShape& s, double width) {
    cairo_set_line_width(cr_, width);
    const DashPattern dashes = DashesFor(s.LineType, width, hairline_);
    cairo_set_dash(cr_, dashes.Lengths.data(), dashes.Count, 0.0);
    cairo_stroke(cr_);
  }

  cairo_t* cr_;
  ZrgPageFit fit_;
  const RenderOptions& options_;
  cairo_font_face_t* face_;
  double capRatio_;
  double hairline_ = 1.0;
  double clipX1_ = 0, clipY1_ = 0, clipX2_ = 0, clipY2_ = 0;
};

bool EndsWith(const std::string& text, const char* tail) {
  const std::size_t n = std::char_traits<char>::length(tail);
  if (text.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if ((text[text.size() - n + i] | 0x20) != tail[i]) return false;
  return true;
}

void PaintBackground(cairo_t* cr, RenderBackground background) {
  if (background == RenderBackground::Transparent) return;
  const double v = background == RenderBackground::White ? 1.0 : 0.0;
  cairo_set_source_rgb(cr, v, v, v);
  cairo_paint(cr);
}

bool CairoFailed(cairo_status_t status, std::string& error) {
  if (status == CAIRO_STATUS_SUCCESS) return false;
  error = cairo_status_to_string(status);
  return true;
}

}  // namespace

// Liang-Barsky: cuts the segment a-b to the rectangle; false when nothing
// of it is inside.
bool ClipSegment(ZrgPoint& a, ZrgPoint& b, double x1, double y1, double x2, double y2) {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  double t0 = 0.0, t1 = 1.0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.X - x1, x2 - a.X, a.Y - y1, y2 - a.Y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  const ZrgPoint start = a;
  a = {start.X + t0 * dx, start.Y + t0 * dy};
  b = {start.X + t1 * dx, start.Y + t1 * dy};
  return true;
}

// Sutherland-Hodgman against one edge of the rectangle at a time.
std::vector<ZrgPoint> ClipPolygon(std::vector<ZrgPoint> points, double x1, double y1, double x2,
                                  double y2) {
  for (int edge = 0; edge < 4 && !points.empty(); ++edge) {
    auto inside = [&](ZrgPoint p) {
      switch (edge) {
        case 0:
          return p.X >= x1;
        case 1:
          return p.X <= x2;
        case 2:
          return p.Y >= y1;
        default:
          return p.Y <= y2;
      }
    };
    auto cut = [&](ZrgPoint a, ZrgPoint b) {
      const double t = edge < 2 ? ((edge == 0 ? x1 : x2) - a.X) / (b.X - a.X)
                                : ((edge == 2 ? y1 : y2) - a.Y) / (b.Y - a.Y);
      return ZrgPoint{a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)};
    };
    std::vector<ZrgPoint> out;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const ZrgPoint a = points[i], b = points[(i + 1) % points.size()];
      if (inside(a)) {
        out.push_back(a);
        if (!inside(b)) out.push_back(cut(a, b));
      } else if (inside(b)) {
        out.push_back(cut(a, b));
      }
    }
    points.swap(out);
  }
  return points;
}

bool RenderOptions::Shows(uint16_t layer) const {
  return Layers.empty() || std::find(Layers.begin(), Layers.end(), layer) != Layers.end();
}

bool IsPoint(const ZrgShape& s) {
  return s.ShapeKind == ZrgShape::Kind::Line && s.Points[0].X == s.Points[1].X &&
         s.Points[0].Y == s.Points[1].Y;
}

double DotRadius(double pageLineWidth, double hairline) {
  return std::max(pageLineWidth, 2.0 * hairline) / 2.0;
}

double PageLineWidth(uint16_t lineWidth, double scale, double hairline) {
  const double width = lineWidth / 100.0 * scale;
  return std::isfinite(width) && width > hairline ? width : hairline;
}

DashPattern DashesFor(uint16_t lineType, double pageLineWidth, double hairline) {
  // In units of the larger of two pixels and the line's width.
  const double u = std::max(2.0 * hairline, pageLineWidth);
  DashPattern d;
  auto set = [&](std::initializer_list<double> lengths) {
    for (double l : lengths) d.Lengths[static_cast<std::size_t>(d.Count++)] = l * u;
  };
  switch (lineType) {
    case 4:
      set({6, 3});
      break;
    case 6:
      set({6, 2, 1, 2});
      break;
    case 8:
      set({6, 2, 1, 2, 1, 2});
      break;
    default:
      break;
  }
  return d;
}

uint32_t ShownColor(uint32_t color, RenderBackground background) {
  color &= 0xFFFFFFu;
  if (background == RenderBackground::White && color == 0xFFFFFFu) return 0;
  if (background == RenderBackground::Black && color == 0) return 0xFFFFFFu;
  return color;
}

namespace {

// A frame is drawn when its two vectors are finite, neither is vanishingly
// short nor far too long, and they are not (nearly) parallel.
bool UsableFrame(const TextFrame& f, double minLength) {
  const double lu = std::hypot(f.XX, f.YX), lv = std::hypot(f.XY, f.YY);
  const double det = f.XX * f.YY - f.XY * f.YX;
  return std::isfinite(det) && std::isfinite(f.X0) && std::isfinite(f.Y0) && lu > minLength &&
         lv > minLength && lu < kSafePageCoordinate && lv < kSafePageCoordinate &&
         std::fabs(det) > 1e-6 * lu * lv;
}

}  // namespace

bool PageTextFrame(const ZrgShape& s, const ZrgPageFit& fit, TextFrame& f) {
  // One font unit across is 20 / 1.4 grid units of U, one unit down is 20
  // grid units of V upwards, negated.
  const ZrgPoint u = fit.MapVector(s.U), v = fit.MapVector(s.V);
  const ZrgPoint o = fit.Map(s.Centre);
  const double across = 20.0 / 1.4, up = 20.0;
  f = {u.X * across, u.Y * across, -v.X * up, -v.Y * up, o.X, o.Y};
  return UsableFrame(f, 1e-2);
}

bool PageEllipseFrame(const ZrgShape& s, const ZrgPageFit& fit, TextFrame& f) {
  const ZrgPoint u = fit.MapVector(s.U), v = fit.MapVector(s.V);
  const ZrgPoint c = fit.Map(s.Centre);
  f = {u.X, u.Y, v.X, v.Y, c.X, c.Y};
  return UsableFrame(f, 1e-6);
}

double MeasureCapRatio() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 100.0);
  cairo_text_extents_t e;
  cairo_text_extents(cr, "H", &e);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  const double ratio = -e.y_bearing / 100.0;
  return ratio > 0.2 && ratio < 2.0 ? ratio : 0.73;
}

ZrgScan ScanZrg(ZrgStream& stream, const RenderOptions& options, const ViolationSink& onViolation) {
  ZrgScan scan;
  ZrgShape shape;
  CheckZrgStream(
      stream,
      [&](const ZrgViolation& v) {
        if (v.Fault) ++scan.Faults;
        if (onViolation) onViolation(v);
      },
      [&](const ZrgRecord& r) {
        ++scan.Records;
        if (!options.Shows(r.LayerIndex) || !DecodeShape(r, shape)) return;
        ++scan.Shown;
        scan.Box.Add(ShapeBox(shape));
      });
  return scan;
}

bool RenderFormatOf(const std::string& path, RenderFormat& format) {
  if (EndsWith(path, ".png")) {
    format = RenderFormat::Png;
  } else if (EndsWith(path, ".svg")) {
    format = RenderFormat::Svg;
  } else if (EndsWith(path, ".pdf")) {
    format = RenderFormat::Pdf;
  } else {
    return false;
  }
  return true;
}

bool DrawZrg(cairo_t* cr, ZrgStream& stream, const ZrgBox& box, double x, double y, double width,
             double height, const RenderOptions& options, std::string& error) {
  std::vector<ZrgViolation> ignored;  // the scan has reported them
  if (!stream.Rewind() || !stream.ReadHeader(ignored)) {
    error = "cannot read the file again";
    return false;
  }
  const ZrgPageFit fit = FitPage(box, x, y, width, height, kPageMargin);
  cairo_font_face_t* face =
      cairo_toy_font_face_create(kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_save(cr);
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  CairoPainter painter(cr, fit, options, face, MeasureCapRatio());
  ZrgRecord r;
  ZrgShape shape;
  bool ok = true;
  while (stream.Next(r, ignored)) {
    ignored.clear();
    if (!options.Shows(r.LayerIndex) || !DecodeShape(r, shape)) continue;
    painter.Paint(shape);
    if (CairoFailed(cairo_status(cr), error)) {
      ok = false;
      break;
    }
  }
  cairo_restore(cr);
  cairo_font_face_destroy(face);
  if (ok && !stream.ReadError().empty()) {
    error = stream.ReadError();
    ok = false;
  }
  return ok;
}

bool RenderZrg(ZrgStream& stream, const ZrgBox& box, const std::string& outPath,
               RenderFormat format, const RenderOptions& options, std::string& error) {
  const double width = std::clamp(options.Width, 1, kMaxPageSide);
  const double height = PageHeightFor(box, width, kPageMargin, kMaxPageSide);
  if (format == RenderFormat::Svg)
    return WriteZrgSvg(stream, box, outPath, width, height, options, error);

  cairo_surface_t* surface = nullptr;
  if (format == RenderFormat::Png) {
    surface = cairo_image_surface_create(options.Background == RenderBackground::Transparent
                                             ? CAIRO_FORMAT_ARGB32
                                             : CAIRO_FORMAT_RGB24,
                                         static_cast<int>(width), static_cast<int>(height));
  } else {
    surface = cairo_pdf_surface_create(outPath.c_str(), width, height);
    // No time stamps: the same file gives the same bytes.
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "");
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_MOD_DATE, "");
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "zrg");
    if (stream.HasHeader() && !stream.Header().DrawingName.empty())
      cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE,
                                     AnsiToUtf8(stream.Header().DrawingName, false).c_str());
  }
  bool ok = !CairoFailed(cairo_surface_status(surface), error);
  if (ok) {
    cairo_t* cr = cairo_create(surface);
    PaintBackground(cr, options.Background);
    ok = DrawZrg(cr, stream, box, 0.0, 0.0, width, height, options, error);
    if (ok && format == RenderFormat::Pdf) cairo_show_page(cr);
    cairo_destroy(cr);
  }
  if (ok && format == RenderFormat::Png)
    ok = !CairoFailed(cairo_surface_write_to_png(surface, outPath.c_str()), error);
  cairo_surface_finish(surface);
  if (ok) ok = !CairoFailed(cairo_surface_status(surface), error);
  cairo_surface_destroy(surface);
  if (!ok) std::remove(outPath.c_str());
  return ok;
}

bool DrawZrgFile(cairo_t* cr, const std::string& path, double x, double y, double width,
                 double height, const RenderOptions& options, std::string& error) {
  ZrgOpenFile file;
  if (!OpenZrgFile(path, file, error)) return false;
  ZrgFileSource source(file.File);
  ZrgStream stream(source, file.Size);
  std::string firstFault;
  const ZrgScan scan = ScanZrg(stream, options, [&](const ZrgViolation& v) {
    if (v.Fault && firstFault.empty()) firstFault = FormatViolation(v);
  });
  if (scan.Faults > 0) {
    error = firstFault;
    return false;
  }
  return DrawZrg(cr, stream, scan.Box, x, y, width, height, options, error);
}

int RenderZrgFile(const std::string& path, const std::string& outPath, const RenderOptions& options,
                  const MessageSink& onMessage) {
  RenderFormat format;
  if (!RenderFormatOf(outPath, format)) {
    onMessage("\"" + outPath + "\": the picture's name must end in .png, .svg or .pdf");
    return 2;
  }
  ZrgOpenFile file;
  std::string error;
  if (!OpenZrgFile(path, file, error)) {
    onMessage(error);
    return 1;
  }
  ZrgFileSource source(file.File);
  ZrgStream stream(source, file.Size);
  uint8_t start[sizeof kZrgMagic - 1];
  const std::size_t n = source.Read(start, sizeof start);
  if (!source.Rewind() || !HasZrgMagic({start, n})) {
    onMessage(path + ": not a ZRG file");
    return 1;
  }
  // A file that cannot be drawn as the format means it gets the list that
  // check gives; one that only differs from what the converter writes is
  // drawn.
  std::vector<ZrgViolation> kept;
  std::size_t violations = 0;
  const ZrgScan scan = ScanZrg(stream, options, [&](const ZrgViolation& v) {
    ++violations;
    if (kept.size() < kMaxListedViolations) kept.push_back(v);
  });
  auto count = [&](const char* one, const char* many) {
    return std::to_string(violations) + " " + (violations == 1 ? one : many);
  };
  if (scan.Faults > 0) {
    for (const ZrgViolation& v : kept) onMessage(path + ": " + FormatViolation(v));
    if (violations > kept.size())
      onMessage(path + ": and " + std::to_string(violations - kept.size()) + " more");
    onMessage(path + ": cannot be drawn, " + count("violation", "violations"));
    return 1;
  }
  if (violations > 0)
    onMessage(path + ": " + count("deviation", "deviations") +
              " from the converter's layout (see zrg check); drawn all the same");
  if (!RenderZrg(stream, scan.Box, outPath, format, options, error)) {
    onMessage("cannot write \"" + outPath + "\": " + error);
    return 1;
  }
  return 0;
}

}  // namespace dz
