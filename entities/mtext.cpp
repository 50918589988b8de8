// MTEXT: one text record per line of its text (and per 240 characters of a
// longer line), the lines placed as its attachment point says.
//
//   10/20      the insertion point (world coordinates), required
//   40         the text height (of capitals), required
//   3 ... 1    the text: every chunk 3, then the last chunk 1, in the order
//              of the drawing; the inline codes resolved (entities/mtext_format.h)
//   71         attachment point: 1 top left, 2 top centre, 3 top right,
//              4-6 middle, 7-9 bottom (1 for any other value)
//   11/21/31   the direction of the baseline (world coordinates); without it
//              50, the rotation in degrees about the world Z axis
//   44         line spacing factor: baselines 5/3 × height × factor apart
//   210-230    the extrusion: the text's upward direction is extrusion ×
//              direction, so that text seen from below is mirrored
//   101        an embedded object (column data): the rest of the entity,
//              which repeats the codes above, is passed over
//
// The text block runs from the top of the first line's capitals (one height
// above its baseline) to a third of the height below the last baseline (the
// descender). Top attachment puts the block's top at the insertion point,
// middle its centre, bottom its bottom. Left, centre and right put the
// insertion point at the start, the middle or the end of every line, the
// widths estimated as entities/text_lines.h says. Wrapping at the reference
// width (41) is not done: each line of the text is one line.
#include "entities/mtext.h"

#include <cmath>
#include <span>

#include "core/conversion.h"
#include "core/group_reader.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/run_report.h"
#include "entities/entity_scratch.h"
#include "entities/handlers.h"
#include "entities/mtext_format.h"
#include "entities/text_lines.h"
#include "geom/angles.h"
#include "geom/vec.h"

namespace dz {
namespace {

// Line spacing of a factor 1, in text heights between baselines.
constexpr double kLineSpacing = 5.0 / 3.0;
// The descender below the last baseline, in text heights.
constexpr double kDescender = 1.0 / 3.0;

void FeedChunk(Conversion& run, FieldValue&, void* context) {
  const GroupReader& r = run.reader;
  if (r.ValueTruncated) ++run.report.TruncatedValues;
  static_cast<MtextFormat*>(context)->Feed(
      run.drawing.Codec, {r.ValueLine, static_cast<std::size_t>(r.ValueLineLength)});
}

constexpr GroupField kMtextFields[] = {{10, Take::Length, Need::Required},
                                       {20, Take::Length, Need::Required},
                                       {40, Take::Length, Need::Required},
                                       {1, Take::Present, Need::Optional, FeedChunk},
                                       {3, Take::Present, Need::Repeated, FeedChunk},
                                       {71, Take::Int},
                                       {11, Take::Double},
                                       {21, Take::Double},
                                       {31, Take::Double},
                                       {50, Take::Double},
                                       {44, Take::Double},
                                       {101, Take::Present, Need::Embedded}};

using MtextGroups = Groups<std::size(kMtextFields)>;

Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 Unit(Vec3 v) {
  const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(n > 0.0) || !std::isfinite(n)) return {};
  return {v.x / n, v.y / n, v.z / n};
}

// The baseline direction and the upward direction, projected onto the
// drawing plane.
void Directions(const MtextGroups& g, const EntityAttributes& a, Vec2& along, Vec2& up) {
  Vec3 extrusion = Unit({a.Extrusion[0], a.Extrusion[1], a.Extrusion[2]});
  if (extrusion.x == 0.0 && extrusion.y == 0.0 && extrusion.z == 0.0) extrusion = {0.0, 0.0, 1.0};
  Vec3 direction = Unit({g.Number(11, 0.0), g.Number(21, 0.0), g.Number(31, 0.0)});
  if (direction.x == 0.0 && direction.y == 0.0 && direction.z == 0.0) {
    const double rotation = Radians(std::fmod(g.Number(50, 0.0), 360.0));
    direction = {std::cos(rotation), std::sin(rotation), 0.0};
  }
  const Vec3 upward = Cross(extrusion, direction);
  along = {direction.x, direction.y};
  up = {upward.x, upward.y};
}

void WriteMtext(Conversion& run, const MtextGroups& g, const EntityAttributes& owner,
                const ResolvedAttributes& resolved, const MtextFormat& format) {
  const double height = g.Number(40);
  const double factor = g.Number(44, 1.0) > 0.0 ? g.Number(44, 1.0) : 1.0;
  const double spacing = kLineSpacing * height * factor;
  int16_t attachment = g.Int(71, 1);
  if (attachment < 1 || attachment > 9) attachment = 1;
  const int column = (attachment - 1) % 3;
  const int row = (attachment - 1) / 3;

  Vec2 along, up;
  Directions(g, owner, along, up);
  Transform frame;
  const double h = 0.05 * height;
  frame.a = 1.4 * h * along.x;
  frame.b = 1.4 * h * along.y;
  frame.c = h * up.x;
  frame.d = h * up.y;

  const std::size_t lines = format.LineCount();
  const double block =
      height + static_cast<double>(lines > 0 ? lines - 1 : 0) * spacing + kDescender * height;
  // The first baseline, measured upwards from the insertion point.
  double baseline = -height;
  if (row == 1) baseline = block / 2.0 - height;
  if (row == 2) baseline = block - height;

  const Point insertion{g.Number(10), g.Number(20)};
  std::span<const char32_t> rest = format.Text();
  for (std::size_t i = 0; i < lines; ++i) {
    std::size_t n = 0;
    while (n < rest.size() && rest[n] != kMtextLineBreak) ++n;
    const Point anchor{insertion.x + baseline * up.x, insertion.y + baseline * up.y};
    WriteTextLine(run, resolved, anchor, column / 2.0, frame, rest.first(n));
    rest = rest.subspan(n < rest.size() ? n + 1 : n);
    baseline -= spacing;
  }
}

// Reads an MTEXT's groups with the given attributes (nullptr: those of the
// entity that embeds it) and writes it when it is drawn.
void ReadAndWrite(Conversion& run, EntityAttributes* attributes, const EntityAttributes& owner,
                  const ResolvedAttributes* resolved, bool draw) {
  MtextFormat format(MtextStorage(run));
  MtextGroups g(kMtextFields);
  g.context = &format;
  bool drawn = true;
  if (attributes)
    drawn = ReadEntityGroups(run, g, *attributes);
  else
    ReadDefinitionGroups(run, g, Error::IncompleteEntity);
  if (run.reader.GroupCode != 0) SkipEntity(run);  // after an embedded object
  if (!drawn || !draw) return;
  format.Finish();
  if (format.Truncated()) ++run.report.TruncatedValues;
  const ResolvedAttributes own = resolved ? *resolved : ResolveModernAttributes(run, *attributes);
  WriteMtext(run, g, owner, own, format);
}

}  // namespace

void ConvertMtext(Conversion& run) {
  EntityAttributes attributes;
  ReadAndWrite(run, &attributes, attributes, nullptr, true);
}

void ConvertEmbeddedMtext(Conversion& run, const EntityAttributes& owner,
                          const ResolvedAttributes& attributes, bool draw) {
  ReadAndWrite(run, nullptr, owner, &attributes, draw);
}

}  // namespace dz
