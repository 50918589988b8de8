// The renderer: one small drawing per record kind drawn into a PNG and
// looked at in chosen points (inside a fill, on a curve, just off it);
// the SVG read back as XML; the PDF through poppler's tools; the same bytes
// from the same file; the corpus conversions drawn.
#include "zrg/render.h"

#include <cairo.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/zrg_support.h"
#include "zrg/bytes.h"
#include "zrg/render_style.h"
#include "zrg/zrg_shape.h"

namespace dz::test {
namespace {

constexpr double kPi = 3.141592653589793;

void WriteBytes(const std::string& path, const Bytes& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// Record header fields the builder leaves at its defaults.
void SetU16(Bytes& bytes, std::size_t record, std::size_t field, uint16_t v) {
  PutU16(&bytes[record + field], v);
}

struct Picture {
  int status = -1;
  std::vector<std::string> messages;
  std::string path;
};

Picture Render(const ScratchDir& dir, const Bytes& zrg, const std::string& name,
               const RenderOptions& options = {}) {
  WriteBytes(dir.File("in.zrg"), zrg);
  Picture p;
  p.path = dir.File(name);
  p.status = RenderZrgFile(dir.File("in.zrg"), p.path, options,
                           [&](const std::string& line) { p.messages.push_back(line); });
  return p;
}

// The PNG's pixels with the page fit that placed the drawing on them.
class Pixels {
 public:
  Pixels(const std::string& png, const Bytes& zrg, const RenderOptions& options) {
    surface_ = cairo_image_surface_create_from_png(png.c_str());
    ZrgMemorySource source(zrg);
    ZrgStream stream(source, zrg.size());
    const ZrgScan scan = ScanZrg(stream, options, {});
    fit_ = FitPage(scan.Box, 0, 0, Width(), Height(), kPageMargin);
  }
  ~Pixels() { cairo_surface_destroy(surface_); }
  bool Ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int Width() const { return cairo_image_surface_get_width(surface_); }
  int Height() const { return cairo_image_surface_get_height(surface_); }

  // R + 256 G + 65536 B at a point of the drawing (millimetres).
  uint32_t At(double x, double y) const {
    const ZrgPoint p = fit_.Map({x, y});
    return AtPixel(static_cast<int>(std::floor(p.X)), static_cast<int>(std::floor(p.Y)));
  }
  uint32_t AtPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0xDEADBEEF;
    cairo_surface_flush(surface_);
    const unsigned char* row =
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    uint32_t argb;
    std::memcpy(&argb, row + 4 * x, 4);
    return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
  }
  uint32_t Alpha(int x, int y) const {
    const unsigned char* row =
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    uint32_t argb;
    std::memcpy(&argb, row + 4 * x, 4);
    return argb >> 24;
  }
  double Scale() const { return fit_.Scale; }

 private:
  cairo_surface_t* surface_;
  ZrgPageFit fit_;
};

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0, kRed = 0x0000FF, kBlue = 0xFF0000,
                   kGreen = 0x00FF00;

// One drawing: the records, then points and the colour expected there.
struct Probe {
  double x, y;
  uint32_t color;
};
struct PixelCase {
  const char* name;
  std::function<void(ZrgBuilder&, std::vector<std::size_t>&)> build;
  std::function<void(Bytes&, const std::vector<std::size_t>&)> edit;  // may be empty
  std::vector<Probe> probes;
};

// Every drawing spans (0, 0) to (100, 100): two lines of no length at the
// corners (they draw nothing) keep the extent fixed.
void Frame(ZrgBuilder& b) {
  b.Add(1, 0, {P(0, 0), P(0, 0)}, kGreen);
  b.Add(1, 0, {P(100, 100), P(100, 100)}, kGreen);
}

const double r45 = 40.0 * std::cos(kPi / 4);

const PixelCase kPixelCases[] = {
    {"thick red line",
     [](ZrgBuilder& b, std::vector<std::size_t>& at) {
       Frame(b);
       at.push_back(b.Add(1, 0, {P(10, 80), P(90, 80)}, kRed));
     },
     [](Bytes& z, const std::vector<std::size_t>& at) { SetU16(z, at[0], 88, 400); },
     {{50, 80, kRed}, {50, 81.5, kRed}, {50, 84, kWhite}, {95, 80, kWhite}}},
    {"filled polygon",
     [](ZrgBuilder& b, std::vector<std::size_t>& at) {
       Frame(b);
       at.push_back(b.Add(6, 0, {P(10, 60), P(40, 60), P(40, 90), P(10, 90)}, kBlue));
     },
     {},
     {{25, 75, kBlue}, {12, 88, kBlue}, {45, 75, kWhite}, {25, 95, kWhite}}},
    {"outlined polygon is hollow",
     [](ZrgBuilder& b, std::vector<std::size_t>& at) {
       Frame(b);
       at.push_back(b.Add(6, 0, {P(10, 60), P(40, 60), P(40, 90), P(10, 90)}, kBlue));
     },
     [](Bytes& z, const std::vector<std::size_t>& at) {
       SetU16(z, at[0], 80, 1);  // OutlineMode
       SetU16(z, at[0], 82, 0);  // FillMode
       SetU16(z, at[0], 88, 200);
     },
     {{25, 75, kWhite}, {40, 75, kBlue}, {25, 60, kBlue}}},
    {"circle",
     [](ZrgBuilder& b, std::vector<std::size_t>& at) {
       Frame(b);
       at.push_back(b.Add(20, 0, {P(50, 50), P(90, 50), P(50, 90)}, kRed));
     },
     [](Bytes& z, const std::vector<std::size_t>& at) { SetU16(z, at[0], 88, 200); },
     {{90, 50, kRed},
      {50, 10, kRed},
      {50 - r45, 50 + r45, kRed},
      {50, 50, kWhite},
      {50, 95, kWhite},
      {50, 85, kWhite}}},
    // Conjugate semi-diameters (40, 0) and (20, 20): the curve runs through
    // M + V = (70, 70) and not through (50, 70), as an ellipse taken with
    // axes |U| and |V| along x and y would.
    {"sheared ellipse",
     [](ZrgBuilder& b, std::vector<std::size_t>& at) {
       Frame(b);
       at.push_back(b.Add(20, 0, {P(50, 50), P(90, 50), P(70, 70)}, kRed));
     },
     [](Bytes& z, const std::vector<std::size_t>& at) { SetU16(z, at[0], 88, 150); },
     {{70, 70, kRed}, {30, 30, kRed}, {90, 50, kRed}, {50, 70, kWhite}, {50, 50, kWhite}}},
    {"arc from 0 to 90 degrees",
     [](ZrgBuilder& b, std::vector<std::size_t>& at) {
       Frame(b);
       at.push_back(b.Add(
           21, 0, {P(50, 50), P(50, 90), P(90, 50), P(90, 50), P(50, 90), Q(0, kPi / 2)}, kRed));
     },
     [](Bytes& z, const std::vector<std::size_t>& at) { SetU16(z, at[0], 88, 200); },
     {{50 + r45, 50 + r45, kRed},
      {50 - r45, 50 - r45, kWhite},
      {10, 50, kWhite},
      {50, 50, kWhite}}},
    // A start angle above the end angle runs on through 0.
    {"arc from 270 through 0 to 90 degrees",
     [](ZrgBuilder& b, std::vector<std::size_t>& at) {
       Frame(b);
       at.push_back(b.Add(
           21, 0, {P(50, 50), P(50, 90), P(90, 50), P(50, 10), P(50, 90), Q(3 * kPi / 2, kPi / 2)},
           kRed));
     },
     [](Bytes& z, const std::vector<std::size_t>& at) { SetU16(z, at[0], 88, 200); },
     {{90, 50, kRed}, {50 + r45, 50 - r45, kRed}, {10, 50, kWhite}, {50 - r45, 50 + r45, kWhite}}},
    {"white record on white paper is drawn black",
     [](ZrgBuilder& b, std::vector<std::size_t>& at) {
       Frame(b);
       at.push_back(b.Add(6, 0, {P(10, 60), P(40, 60), P(40, 90), P(10, 90)}, kWhite));
     },
     {},
     {{25, 75, kBlack}}},
};

bool HaveRsvg() {
  return std::system("command -v rsvg-convert >/dev/null") == 0;
}

// The PNG, and the SVG drawn by an independent SVG renderer (librsvg), show
// the same at every probe.
TEST(Render, EachRecordKindDrawsWhereItShould) {
  ScratchDir dir;
  RenderOptions options;
  options.Width = 400;
  const bool rsvg = HaveRsvg();
  if (!rsvg) std::fprintf(stderr, "rsvg-convert is not installed: the SVGs are not drawn\n");
  for (const PixelCase& c : kPixelCases) {
    SCOPED_TRACE(c.name);
    ZrgBuilder b;
    std::vector<std::size_t> at;
    c.build(b, at);
    Bytes zrg = b.Finish();
    if (c.edit) c.edit(zrg, at);
    std::vector<std::string> pngs;
    const Picture p = Render(dir, zrg, "out.png", options);
    ASSERT_EQ(p.status, 0) << (p.messages.empty() ? "" : p.messages[0]);
    pngs.push_back(p.path);
    if (rsvg) {
      const Picture svg = Render(dir, zrg, "out.svg", options);
      ASSERT_EQ(svg.status, 0);
      ASSERT_EQ(
          std::system(("rsvg-convert '" + svg.path + "' -o '" + dir.File("svg.png") + "'").c_str()),
          0);
      pngs.push_back(dir.File("svg.png"));
    }
    for (const std::string& png : pngs) {
      SCOPED_TRACE(png);
      const Pixels px(png, zrg, options);
      ASSERT_TRUE(px.Ok());
      EXPECT_EQ(px.Width(), 400);
      for (const Probe& probe : c.probes) {
        SCOPED_TRACE(std::to_string(probe.x) + ", " + std::to_string(probe.y));
        EXPECT_EQ(px.At(probe.x, probe.y), probe.color);
      }
    }
  }
}

// Text is set in its frame: along U from the insertion point, capitals 20
// units of V high; rotated and mirrored frames turn and flip it.
TEST(Render, TextFollowsItsFrame) {
  struct Case {
    const char* name;
    double ux, uy, vx, vy;                      // frame vectors per grid unit
    double inkX1, inkY1, inkX2, inkY2;          // where the letters are
    double emptyX1, emptyY1, emptyX2, emptyY2;  // where nothing is
  };
  // Height 20 mm: V = 1 mm a unit, U = 1.4 mm (width factor 1).
  const Case cases[] = {
      {"upright", 1.4, 0, 0, 1, 52, 51, 90, 69, 10, 10, 48, 48},
      {"rotated 90 degrees", 0, 1.4, -1, 0, 31, 52, 49, 90, 52, 10, 90, 48},
      {"backwards", -1.4, 0, 0, 1, 10, 51, 48, 69, 52, 10, 90, 48},
      {"upside down", 1.4, 0, 0, -1, 52, 31, 90, 49, 10, 52, 48, 90},
  };
  ScratchDir dir;
  RenderOptions options;
  options.Width = 400;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZrgBuilder b;
    Frame(b);
    b.Add(60, 0, {P(50, 50), Q(c.ux, c.uy), Q(c.vx, c.vy), T("HH")}, kBlack);
    const Bytes zrg = b.Finish();
    const Picture p = Render(dir, zrg, "text.png", options);
    ASSERT_EQ(p.status, 0);
    const Pixels px(p.path, zrg, options);
    // The letters: ink in their box, none in the box beside it.
    auto black = [&px](double x1, double y1, double x2, double y2) {
      int n = 0;
      for (double x = x1; x <= x2; x += 0.25)
        for (double y = y1; y <= y2; y += 0.25) n += px.At(x, y) == kBlack;
      return n;
    };
    EXPECT_GT(black(c.inkX1, c.inkY1, c.inkX2, c.inkY2), 200)
        << "too little of the letters in their box";
    EXPECT_EQ(black(c.emptyX1, c.emptyY1, c.emptyX2, c.emptyY2), 0) << "letters outside their box";
  }
}

// Dashes: a dashed line has gaps along it, a continuous one none.
TEST(Render, LineTypesAreDashPatterns) {
  struct Case {
    uint16_t lineType;
    bool gaps;
  };
  const Case cases[] = {{0, false}, {2, false}, {5, false}, {4, true}, {6, true}, {8, true}};
  ScratchDir dir;
  RenderOptions options;
  options.Width = 400;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lineType);
    ZrgBuilder b;
    Frame(b);
    const std::size_t at = b.Add(1, 0, {P(0, 80), P(100, 80)}, kRed);
    Bytes zrg = b.Finish();
    SetU16(zrg, at, 86, c.lineType);
    SetU16(zrg, at, 88, 100);
    const Picture p = Render(dir, zrg, "dash.png", options);
    ASSERT_EQ(p.status, 0);
    const Pixels px(p.path, zrg, options);
    int gaps = 0;
    for (double x = 5; x < 95; x += 0.1)
      if (px.At(x, 80) == kWhite) ++gaps;
    EXPECT_EQ(gaps > 0, c.gaps) << gaps;
  }
}

TEST(Render, LayersAndBackgrounds) {
  ZrgBuilder b;
  Frame(b);
  const std::size_t onTwo = b.Add(6, 0, {P(10, 60), P(40, 60), P(40, 90), P(10, 90)}, kBlue);
  b.Add(6, 0, {P(60, 60), P(90, 60), P(90, 90), P(60, 90)}, kBlack);
  Bytes zrg = b.Finish();
  SetU16(zrg, onTwo, 62, 2);  // LayerIndex; the others are on layer 1
  ScratchDir dir;

  RenderOptions options;
  options.Width = 300;
  options.Layers = {1};
  Picture p = Render(dir, zrg, "layer.png", options);
  ASSERT_EQ(p.status, 0);
  {
    const Pixels px(p.path, zrg, options);
    EXPECT_EQ(px.At(25, 75), kWhite) << "a record of another layer is drawn";
    EXPECT_EQ(px.At(75, 75), kBlack);
  }

  options.Layers = {};
  options.Background = RenderBackground::Black;
  p = Render(dir, zrg, "black.png", options);
  ASSERT_EQ(p.status, 0);
  {
    const Pixels px(p.path, zrg, options);
    EXPECT_EQ(px.AtPixel(1, 1), kBlack);
    EXPECT_EQ(px.At(75, 75), kWhite) << "black on black is drawn white";
    EXPECT_EQ(px.At(25, 75), kBlue);
  }

  options.Background = RenderBackground::Transparent;
  p = Render(dir, zrg, "clear.png", options);
  ASSERT_EQ(p.status, 0);
  {
    const Pixels px(p.path, zrg, options);
    EXPECT_EQ(px.Alpha(1, 1), 0u);
    EXPECT_EQ(px.At(75, 75), kBlack);
  }
}

// LineWidth is hundredths of a millimetre of the drawing; 0 and every
// width thinner than a pixel are drawn one pixel wide.
TEST(Render, LineWidthsScaleWithTheDrawing) {
  EXPECT_DOUBLE_EQ(PageLineWidth(0, 10.0, 1.0), 1.0);
  EXPECT_DOUBLE_EQ(PageLineWidth(25, 2.0, 1.0), 1.0);
  EXPECT_DOUBLE_EQ(PageLineWidth(250, 10.0, 1.0), 25.0);
  EXPECT_DOUBLE_EQ(PageLineWidth(65535, 1e308, 1.0), 1.0) << "a width that overflows";
}

TEST(Render, PageFitsTheDrawingWithYUp) {
  ZrgBox box;
  box.Add(ZrgPoint{0, 0});
  box.Add(ZrgPoint{200, 100});
  const ZrgPageFit fit = FitPage(box, 0, 0, 432, 232, 16);
  const ZrgPoint low = fit.Map({0, 0}), high = fit.Map({200, 100});
  EXPECT_DOUBLE_EQ(low.X, 16);
  EXPECT_DOUBLE_EQ(low.Y, 216);
  EXPECT_DOUBLE_EQ(high.X, 416);
  EXPECT_DOUBLE_EQ(high.Y, 16);
  EXPECT_DOUBLE_EQ(PageHeightFor(box, 432, 16, 8192), 232);
  // A tall drawing gets a page as tall as allowed, and no taller.
  ZrgBox tall;
  tall.Add(ZrgPoint{0, 0});
  tall.Add(ZrgPoint{1, 1e9});
  EXPECT_DOUBLE_EQ(PageHeightFor(tall, 400, 16, 8192), 8192);
  // Nothing, or one point, still makes a page.
  EXPECT_GT(PageHeightFor(ZrgBox{}, 400, 16, 8192), 32);
}

// An arc's box holds the extremes it passes, and only those.
TEST(Render, ShapeBoxesAreExact) {
  ZrgShape s;
  s.ShapeKind = ZrgShape::Kind::Arc;
  s.Centre = {0, 0};
  s.U = {10, 0};
  s.V = {0, 10};
  s.Start = 0;
  s.Sweep = kPi / 2;
  ZrgBox box = ShapeBox(s);
  EXPECT_NEAR(box.MinX, 0, 1e-12);
  EXPECT_NEAR(box.MaxX, 10, 1e-12);
  EXPECT_NEAR(box.MinY, 0, 1e-12);
  EXPECT_NEAR(box.MaxY, 10, 1e-12);
  s.Start = kPi / 4;
  s.Sweep = kPi;  // from 45 to 225 degrees: through the top and the left
  box = ShapeBox(s);
  EXPECT_NEAR(box.MinX, -10, 1e-12);
  EXPECT_NEAR(box.MaxY, 10, 1e-12);
  EXPECT_NEAR(box.MaxX, 10 * std::cos(kPi / 4), 1e-12);
  EXPECT_NEAR(box.MinY, -10 * std::cos(kPi / 4), 1e-12);
  s.ShapeKind = ZrgShape::Kind::Ellipse;
  s.U = {40, 0};
  s.V = {20, 20};
  s.Start = 0;
  s.Sweep = 2 * kPi;
  box = ShapeBox(s);
  EXPECT_NEAR(box.MaxX, std::hypot(40, 20), 1e-12);
  EXPECT_NEAR(box.MaxY, 20, 1e-12);
}

// The preview's way in: a file drawn onto a given context, fitted into a
// rectangle of it and nowhere else.
TEST(Render, DrawsOntoACairoContextInsideARectangle) {
  ZrgBuilder b;
  b.Add(6, 0, {P(0, 0), P(100, 0), P(100, 100), P(0, 100)}, kBlue);
  ScratchDir dir;
  WriteBytes(dir.File("square.zrg"), b.Finish());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400, 200);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  std::string error;
  EXPECT_TRUE(DrawZrgFile(cr, dir.File("square.zrg"), 200, 50, 150, 100, RenderOptions{}, error))
      << error;
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  auto at = [&](int x, int y) {
    uint32_t argb;
    std::memcpy(
        &argb,
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) + 4 * x,
        4);
    return argb & 0xFFFFFF;
  };
  EXPECT_EQ(at(275, 100), 0x0000FFu) << "the middle of the rectangle";
  int outside = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 400; ++x)
      if ((x < 200 || x >= 350 || y < 50 || y >= 150) && at(x, y) != 0xFFFFFF) ++outside;
  EXPECT_EQ(outside, 0);
  cairo_surface_destroy(surface);

  cairo_surface_t* other = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 10, 10);
  cr = cairo_create(other);
  EXPECT_FALSE(DrawZrgFile(cr, dir.File("missing.zrg"), 0, 0, 10, 10, RenderOptions{}, error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  cairo_destroy(cr);
  cairo_surface_destroy(other);
}

// --- SVG -------------------------------------------------------------------

std::vector<xmlNode*> Elements(xmlNode* node) {
  std::vector<xmlNode*> out;
  for (xmlNode* n = node->children; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE) out.push_back(n);
  return out;
}

std::string Attr(xmlNode* n, const char* name) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

Bytes EveryKind() {
  ZrgBuilder b;
  b.Add(1, 0, {P(0, 0), P(100, 100)}, kGreen);
  b.Add(6, 0, {P(10, 60), P(40, 60), P(40, 90), P(10, 90)}, kBlue);
  b.Add(20, 0, {P(50, 50), P(90, 50), P(70, 70)}, kRed);
  b.Add(21, 0, {P(50, 50), P(50, 90), P(90, 50), P(90, 50), P(50, 90), Q(0, kPi / 2)}, kRed);
  b.Add(60, 0, {P(50, 20), Q(1.4, 0), Q(0, 1), T("A<&\"\xB0")}, kBlack);
  return b.Finish();
}

TEST(Render, SvgHasOneElementPerRecordCurvesAsArcsTextAsText) {
  ScratchDir dir;
  const Picture p = Render(dir, EveryKind(), "every.svg");
  ASSERT_EQ(p.status, 0);
  xmlDoc* doc = xmlReadFile(p.path.c_str(), nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr) << "not well-formed XML";
  xmlNode* root = xmlDocGetRootElement(doc);
  EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "svg");
  EXPECT_EQ(Attr(root, "width"), "1024");
  std::vector<std::string> names;
  std::vector<xmlNode*> drawn;
  for (xmlNode* n : Elements(root)) {
    const std::string name = reinterpret_cast<const char*>(n->name);
    if (name == "title" || name == "rect") continue;  // the drawing's name, the paper
    names.push_back(name);
    drawn.push_back(n);
  }
  ASSERT_EQ(names, (std::vector<std::string>{"line", "polygon", "ellipse", "path", "text"}));
  EXPECT_EQ(Attr(drawn[1], "fill"), "#0000ff");
  EXPECT_EQ(Attr(drawn[0], "stroke"), "#00ff00");
  // The conjugate semi-diameters (40, 0) and (20, 20) give semi-axes whose
  // squares add up to 2400 and whose product is 800.
  const double rx = std::stod(Attr(drawn[2], "rx")), ry = std::stod(Attr(drawn[2], "ry"));
  EXPECT_NEAR(rx / ry, std::sqrt((1200 + std::sqrt(800000.0)) / (1200 - std::sqrt(800000.0))),
              1e-3);
  EXPECT_NE(Attr(drawn[2], "transform").find("rotate("), std::string::npos);
  EXPECT_NE(Attr(drawn[3], "d").find(" A"), std::string::npos) << Attr(drawn[3], "d");
  xmlChar* text = xmlNodeGetContent(drawn[4]);
  EXPECT_STREQ(reinterpret_cast<const char*>(text), "A<&\"\u00b0");
  xmlFree(text);
  EXPECT_EQ(Attr(drawn[4], "font-family"), "sans-serif");
  xmlFreeDoc(doc);
}

// --- PDF -------------------------------------------------------------------

bool HavePoppler() {
  return std::system("command -v pdfinfo >/dev/null && command -v pdftoppm >/dev/null") == 0;
}

TEST(Render, PdfIsOnePageOfVectorsAndText) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed (scripts/install-deps.sh)";
  ScratchDir dir;
  const Bytes zrg = EveryKind();
  const Picture p = Render(dir, zrg, "every.pdf");
  ASSERT_EQ(p.status, 0);
  const std::string info = dir.File("info.txt");
  ASSERT_EQ(std::system(("pdfinfo '" + p.path + "' >'" + info + "'").c_str()), 0);
  const std::string text = ReadFile(info);
  EXPECT_NE(text.find("Pages:           1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Page size:       1024 x"), std::string::npos) << text;
  EXPECT_NE(text.find("Title:           PLAN\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("CreationDate"), std::string::npos) << text;
  // Text as text: the letters can be taken out again.
  const std::string words = dir.File("words.txt");
  ASSERT_EQ(std::system(("pdftotext '" + p.path + "' '" + words + "'").c_str()), 0);
  EXPECT_NE(ReadFile(words).find("A<&"), std::string::npos) << ReadFile(words);
  // Drawn back at 72 dpi it is the PNG's page: blue inside the fill.
  ASSERT_EQ(
      std::system(
          ("pdftoppm -png -r 72 -singlefile '" + p.path + "' '" + dir.File("page") + "'").c_str()),
      0);
  const Pixels px(dir.File("page.png"), zrg, RenderOptions{});
  ASSERT_TRUE(px.Ok());
  EXPECT_EQ(px.Width(), 1024);
  const uint32_t c = px.At(25, 75);
  EXPECT_LT(c & 0xFF, 16u);
  EXPECT_GT(c >> 16, 240u) << std::hex << c;
}

TEST(Render, SameFileSameBytes) {
  ScratchDir dir;
  const Bytes zrg = EveryKind();
  for (const char* ext : {".png", ".svg", ".pdf"}) {
    SCOPED_TRACE(ext);
    const Picture a = Render(dir, zrg, std::string("a") + ext);
    const Picture b = Render(dir, zrg, std::string("b") + ext);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    EXPECT_EQ(ReadFile(a.path), ReadFile(b.path));
  }
}

// --- bad input ---------------------------------------------------------------

TEST(Render, FilesThatCannotBeDrawnGetTheCheckAndNoPicture) {
  ZrgBuilder b;
  b.Add(1, 0, {P(0, 0), P(1, 1)});
  const Bytes good = b.Finish();
  Bytes nan = good;
  PutF64(&nan[796 + 90 + 2], std::nan(""));
  Bytes shortRecord = good;
  shortRecord.resize(good.size() - 5);
  PutU32(&shortRecord[24], static_cast<uint32_t>(shortRecord.size()));
  Bytes notZrg = good;
  notZrg[0] = 'X';
  Bytes boxed = good;  // a bounding box: another writer's, still drawable
  PutF64(&boxed[796 + 18], 1.0);

  struct Case {
    const char* name;
    Bytes bytes;
    const char* outName;
    int status;
    const char* message;  // a part of the last message ("" for none)
  };
  const Case cases[] = {
      {"not finite", nan, "p.png", 1, "cannot be drawn, 1 violation"},
      {"cut short", shortRecord, "p.svg", 1, "cannot be drawn"},
      {"no magic", notZrg, "p.pdf", 1, "not a ZRG file"},
      {"unknown picture type", good, "p.gif", 2, "must end in .png, .svg or .pdf"},
      {"another writer's box", boxed, "p.png", 0, "1 deviation from the converter's layout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const Picture p = Render(dir, c.bytes, c.outName);
    EXPECT_EQ(p.status, c.status);
    ASSERT_FALSE(p.messages.empty());
    EXPECT_NE(p.messages.back().find(c.message), std::string::npos) << p.messages.back();
    EXPECT_EQ(FileExists(p.path), c.status == 0);
  }
}

// --- corpus ------------------------------------------------------------------

std::vector<std::string> DxfNames(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".dxf") names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every corpus drawing that converts is drawn, with some ink on the page
// (points too).
TEST(Render, CorpusConversionsDraw) {
  ScratchDir dir;
  int drawn = 0;
  for (const char* folder : {"r12", "modern"}) {
    const std::string path = std::string(DZ_CORPUS_DIR) + "/" + folder;
    for (const std::string& name : DxfNames(path)) {
      const RunResult r = Convert(ReadFile(path + "/" + name));
      if (!r.ok || r.zrg.size() <= 796) continue;
      SCOPED_TRACE(name);
      RenderOptions options;
      options.Width = 256;
      const Bytes zrg = AsBytes(r.zrg);
      const Picture p = Render(dir, zrg, "corpus.png", options);
      ASSERT_EQ(p.status, 0) << (p.messages.empty() ? "" : p.messages.back());
      const Pixels px(p.path, zrg, options);
      int ink = 0;
      for (int y = 0; y < px.Height(); ++y)
        for (int x = 0; x < px.Width(); ++x) ink += px.AtPixel(x, y) != kWhite;
      EXPECT_GT(ink, 0);
      ++drawn;
    }
  }
  EXPECT_GT(drawn, 20);
}

}  // namespace
}  // namespace dz::test
