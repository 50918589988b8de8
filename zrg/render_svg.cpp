// SVG output of the renderer. Page coordinates are written with three
// decimals, independent of the locale.
#include "zrg/render_svg.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "zrg/ansi_text.h"
#include "zrg/render_style.h"

namespace dz {
namespace {

constexpr double kPi = 3.141592653589793;

class SvgWriter {
 public:
  explicit SvgWriter(std::FILE* out) : out_(out) {}

  void Text(const char* text) { std::fputs(text, out_); }

  void Number(double v) {
    char text[64];
    if (!std::isfinite(v)) v = 0.0;
    auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 3);
    if (ec != std::errc()) {
      Text("0");
      return;
    }
    // 1.500 -> 1.5, 2.000 -> 2, -0.000 -> 0
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
    *end = '\0';
    Text(std::strcmp(text, "-0") == 0 ? "0" : text);
  }

  void Attribute(const char* name, double v) {
    std::fprintf(out_, " %s=\"", name);
    Number(v);
    Text("\"");
  }

  void Color(const char* name, uint32_t c) {
    std::fprintf(out_, " %s=\"#%02x%02x%02x\"", name, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  }

  void Point(ZrgPoint p) {
    Number(p.X);
    Text(",");
    Number(p.Y);
  }

  // UTF-8 text with the XML specials escaped; control characters, which
  // XML cannot hold, become U+FFFD.
  void Escaped(const std::string& utf8) {
    for (char ch : utf8) {
      const auto b = static_cast<unsigned char>(ch);
      switch (b) {
        case '&':
          Text("&amp;");
          break;
        case '<':
          Text("&lt;");
          break;
        case '>':
          Text("&gt;");
          break;
        case '"':
          Text("&quot;");
          break;
        default:
          if (b < 0x20) {
            Text("\xEF\xBF\xBD");
          } else {
            std::fputc(b, out_);
          }
      }
    }
  }

 private:
  std::FILE* out_;
};

class SvgPainter {
 public:
  SvgPainter(SvgWriter& w, const ZrgPageFit& fit, double width, double height,
             const RenderOptions& options, double capRatio)
      : w_(w), fit_(fit), width_(width), height_(height), options_(options), capRatio_(capRatio) {}

  void Paint(const ZrgShape& s) {
    const double lineWidth = PageLineWidth(s.LineWidth, fit_.Scale, 1.0);
    const ZrgBox box = ShapeBox(s);
    const ZrgPoint lo = fit_.Map({box.MinX, box.MaxY}), hi = fit_.Map({box.MaxX, box.MinY});
    const double pad = lineWidth;
    if (hi.X + pad < 0 || lo.X - pad > width_ || hi.Y + pad < 0 || lo.Y - pad > height_) return;
    const bool safe = std::max({std::fabs(lo.X), std::fabs(lo.Y), std::fabs(hi.X),
                                std::fabs(hi.Y)}) < kSafePageCoordinate;
    const uint32_t color = ShownColor(s.Color, options_.Background);
    switch (s.ShapeKind) {
      case ZrgShape::Kind::Line: {
        ZrgPoint a = fit_.Map(s.Points[0]), b = fit_.Map(s.Points[1]);
        if (IsPoint(s)) {
          w_.Text("<circle");
          w_.Attribute("cx", a.X);
          w_.Attribute("cy", a.Y);
          w_.Attribute("r", DotRadius(lineWidth, 1.0));
          w_.Color("fill", color);
          w_.Text("/>\n");
          return;
        }
        if (!safe && !ClipSegment(a, b, -pad, -pad, width_ + pad, height_ + pad)) return;
        w_.Text("<line");
        w_.Attribute("x1", a.X);
        w_.Attribute("y1", a.Y);
        w_.Attribute("x2", b.X);
        w_.Attribute("y2", b.Y);
        Style(s, color, lineWidth);
        break;
      }
      case ZrgShape::Kind::Polygon: {
        std::vector<ZrgPoint> points;
        for (const ZrgPoint& p : s.Points) points.push_back(fit_.Map(p));
        if (!safe) points = ClipPolygon(std::move(points), -pad, -pad, width_ + pad, height_ + pad);
        if (points.empty()) return;
        w_.Text("<polygon points=\"");
        for (std::size_t i = 0; i < points.size(); ++i) {
          if (i > 0) w_.Text(" ");
          w_.Point(points[i]);
        }
        w_.Text("\"");
        Style(s, color, lineWidth);
        break;
      }
      case ZrgShape::Kind::Ellipse:
      case ZrgShape::Kind::Arc:
        if (safe) PaintCurve(s, color, lineWidth);
        break;
      case ZrgShape::Kind::Text:
        if (safe) PaintText(s, color);
        break;
    }
  }

 private:
  // The axes of the ellipse that the page frame (u, v) maps the unit circle
  // onto, from the closed form of a 2 x 2 singular value decomposition.
  static void Axes(const TextFrame& f, double& rx, double& ry, double& degrees) {
    const double e = (f.XX + f.YY) / 2, g = (f.XX - f.YY) / 2;
    const double h = (f.YX + f.XY) / 2, k = (f.YX - f.XY) / 2;
    const double q = std::hypot(e, k), r = std::hypot(g, h);
    const double a1 = std::atan2(h, g), a2 = std::atan2(k, e);
    rx = q + r;
    ry = std::fabs(q - r);
    degrees = (a2 + a1) / 2 * 180.0 / kPi;
  }

  void PaintCurve(const ZrgShape& s, uint32_t color, double lineWidth) {
    TextFrame f;
    if (!PageEllipseFrame(s, fit_, f)) {
      // A flat frame: the curve is a segment, drawn through its points.
      w_.Text("<polyline points=\"");
      constexpr int kSteps = 64;
      for (int i = 0; i <= kSteps; ++i) {
        if (i > 0) w_.Text(" ");
        w_.Point(fit_.Map(ShapePoint(s, s.Start + s.Sweep * i / kSteps)));
      }
      w_.Text("\"");
      ZrgShape open = s;
      open.Fill = false;
      Style(open, color, lineWidth);
      return;
    }
    double rx, ry, degrees;
    Axes(f, rx, ry, degrees);
    if (s.ShapeKind == ZrgShape::Kind::Ellipse) {
      w_.Text("<ellipse");
      w_.Attribute("cx", f.X0);
      w_.Attribute("cy", f.Y0);
      w_.Attribute("rx", rx);
      w_.Attribute("ry", ry);
      if (degrees != 0.0) {
        w_.Text(" transform=\"rotate(");
        w_.Number(degrees);
        w_.Text(" ");
        w_.Point({f.X0, f.Y0});
        w_.Text(")\"");
      }
      Style(s, color, lineWidth);
      return;
    }
    // Two arcs of half the sweep each: neither is a large arc, and a whole
    // turn does not start and end at one point.
    const ZrgPoint start = fit_.Map(ShapePoint(s, s.Start));
    const ZrgPoint middle = fit_.Map(ShapePoint(s, s.Start + s.Sweep / 2));
    const ZrgPoint end = fit_.Map(ShapePoint(s, s.Start + s.Sweep));
    const bool positive = f.XX * f.YY - f.XY * f.YX > 0;  // u turns towards v on the page
    w_.Text("<path d=\"M");
    w_.Point(start);
    for (const ZrgPoint& to : {middle, end}) {
      w_.Text(" A");
      w_.Number(rx);
      w_.Text(",");
      w_.Number(ry);
      w_.Text(" ");
      w_.Number(degrees);
      w_.Text(positive ? " 0 1 " : " 0 0 ");
      w_.Point(to);
    }
    w_.Text("\"");
    Style(s, color, lineWidth);
  }

  void PaintText(const ZrgShape& s, uint32_t color) {
    TextFrame f;
    if (s.Text.empty() || !PageTextFrame(s, fit_, f)) return;
    w_.Text("<text transform=\"matrix(");
    // The frame's vectors are a text height long: they get more decimals.
    const double values[6] = {f.XX, f.YX, f.XY, f.YY, f.X0, f.Y0};
    for (int i = 0; i < 6; ++i) {
      if (i > 0) w_.Text(" ");
      if (i < 4) {
        WriteFine(values[i]);
      } else {
        w_.Number(values[i]);
      }
    }
    w_.Text(")\" font-family=\"sans-serif\"");
    w_.Text(" font-size=\"");
    WriteFine(1.0 / capRatio_);
    w_.Text("\"");
    w_.Color("fill", color);
    w_.Text(" xml:space=\"preserve\">");
    w_.Escaped(AnsiToUtf8(s.Text, false));
    w_.Text("</text>\n");
  }

  void WriteFine(double v) {
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6);
    *(ec == std::errc() ? end : text) = '\0';
    w_.Text(text);
  }

  void Style(const ZrgShape& s, uint32_t color, double lineWidth) {
    if (s.Fill) {
      w_.Color("fill", color);
    } else {
      w_.Text(" fill=\"none\"");
    }
    if (s.Stroke) {
      w_.Color("stroke", color);
      w_.Attribute("stroke-width", lineWidth);
      const DashPattern d = DashesFor(s.LineType, lineWidth, 1.0);
      if (d.Count > 0) {
        w_.Text(" stroke-dasharray=\"");
        for (int i = 0; i < d.Count; ++i) {
          if (i > 0) w_.Text(" ");
          w_.Number(d.Lengths[static_cast<std::size_t>(i)]);
        }
        w_.Text("\"");
      }
    }
    w_.Text("/>\n");
  }

  SvgWriter& w_;
  ZrgPageFit fit_;
  double width_, height_;
  const RenderOptions& options_;
  double capRatio_;
};

}  // namespace

bool WriteZrgSvg(ZrgStream& stream, const ZrgBox& box, const std::string& outPath, double width,
                 double height, const RenderOptions& options, std::string& error) {
  std::vector<ZrgViolation> ignored;  // the scan has reported them
  if (!stream.Rewind() || !stream.ReadHeader(ignored)) {
    error = "cannot read the file again";
    return false;
  }
  std::FILE* out = std::fopen(outPath.c_str(), "wb");
  if (!out) {
    error = std::strerror(errno);
    return false;
  }
  SvgWriter w(out);
  w.Text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"");
  w.Attribute("width", width);
  w.Attribute("height", height);
  w.Text(" viewBox=\"0 0 ");
  w.Number(width);
  w.Text(" ");
  w.Number(height);
  w.Text("\" stroke-linecap=\"butt\" stroke-linejoin=\"miter\">\n");
  if (!stream.Header().DrawingName.empty()) {
    w.Text("<title>");
    w.Escaped(AnsiToUtf8(stream.Header().DrawingName, false));
    w.Text("</title>\n");
  }
  if (options.Background != RenderBackground::Transparent)
    w.Text(options.Background == RenderBackground::White
               ? "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
               : "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n");
  const ZrgPageFit fit = FitPage(box, 0.0, 0.0, width, height, kPageMargin);
  SvgPainter painter(w, fit, width, height, options, MeasureCapRatio());
  ZrgRecord r;
  ZrgShape shape;
  while (stream.Next(r, ignored)) {
    ignored.clear();
    if (options.Shows(r.LayerIndex) && DecodeShape(r, shape)) painter.Paint(shape);
  }
  w.Text("</svg>\n");
  bool ok = stream.ReadError().empty();
  if (!ok) error = stream.ReadError();
  if (std::ferror(out) && ok) {
    error = std::strerror(errno);
    ok = false;
  }
  if (std::fclose(out) != 0 && ok) {
    error = std::strerror(errno);
    ok = false;
  }
  if (!ok) std::remove(outPath.c_str());
  return ok;
}

}  // namespace dz
