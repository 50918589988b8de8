// TEXT, ATTRIB and ATTDEF in the modern reader: the string decoded by the
// drawing's encoding, placed by its justification, and written as text
// records of 240 characters each (a longer string is split, not refused).
//
// Justification (72 horizontal, 73 vertical; 74 in ATTRIB and ATTDEF, whose
// 73 is a field length):
//   72 = 0 and 73 = 0     left on the baseline at the insertion point 10/20
//   72 = 3 aligned,       the baseline runs from 10/20 to 11/21, which sets
//   72 = 5 fit            the rotation; aligned scales the height and width,
//                         fit the width only, so that the estimated width of
//                         the string (entities/text_lines.h) is that length
//   72 = 4 middle         centred at 11/21, the baseline a third of the height
//                         below it (the middle of lower-case letters)
//   otherwise             at the alignment point 11/21 (10/20 without it):
//                         72 = 0, 1, 2 left, centre, right; 73 = 0 on the
//                         baseline, 1 bottom (the baseline a third of the
//                         height above), 2 middle (half the height below),
//                         3 top (the height below)
// The points are in the text's plane (its extrusion), as is the rotation.
//
// ATTRIB: drawn unless its flags (70) have bit 1 (invisible); one that
// embeds an MTEXT (101) is drawn as that MTEXT. ATTDEF: the definition of an
// attribute, not drawn inside blocks (inserted copies show their ATTRIBs
// instead); outside a block it shows its tag (2), as CAD programs do.
#include <cmath>
#include <span>

#include "core/conversion.h"
#include "core/group_reader.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/modern_attributes.h"
#include "core/run_report.h"
#include "core/text_codec.h"
#include "entities/entity_scratch.h"
#include "entities/handlers.h"
#include "entities/mtext.h"
#include "entities/text_lines.h"
#include "geom/angles.h"

namespace dz {
namespace {

// Grid units above the baseline of the anchor for each vertical alignment:
// the height is 20 units, the descender a third of it.
constexpr double kHeightUnits = 20.0;
constexpr double kBottomUnits = -kHeightUnits / 3.0;
constexpr double kMiddleUnits = kHeightUnits / 2.0;
constexpr double kLowerMiddleUnits = kHeightUnits / 3.0;

constexpr int16_t kAttributeInvisible = 1;

// TEXT, and ATTRIB and ATTDEF, which carry the vertical alignment in 74 and
// the tag in 2. The string is the table's one Line field: 1 for TEXT and
// ATTRIB, 2 (the tag) for ATTDEF.
constexpr GroupField kTextFields[] = {{10, Take::Length, Need::Required},
                                      {20, Take::Length, Need::Required},
                                      {40, Take::Length, Need::Required},
                                      {1, Take::Line, Need::Required},
                                      {11, Take::Length},
                                      {21, Take::Length},
                                      {50, Take::Double},
                                      {51, Take::Double},
                                      {41, Take::Double},
                                      {71, Take::Int},
                                      {72, Take::Int},
                                      {73, Take::Int}};

constexpr GroupField kAttribFields[] = {{10, Take::Length, Need::Required},
                                        {20, Take::Length, Need::Required},
                                        {40, Take::Length, Need::Required},
                                        {1, Take::Line, Need::Required},
                                        {2, Take::Present},
                                        {11, Take::Length},
                                        {21, Take::Length},
                                        {50, Take::Double},
                                        {51, Take::Double},
                                        {41, Take::Double},
                                        {71, Take::Int},
                                        {72, Take::Int},
                                        {74, Take::Int},
                                        {70, Take::Int},
                                        {101, Take::Present, Need::Embedded}};

constexpr GroupField kAttdefFields[] = {{10, Take::Length, Need::Required},
                                        {20, Take::Length, Need::Required},
                                        {40, Take::Length, Need::Required},
                                        {2, Take::Line, Need::Required},
                                        {1, Take::Present},
                                        {3, Take::Present},
                                        {11, Take::Length},
                                        {21, Take::Length},
                                        {50, Take::Double},
                                        {51, Take::Double},
                                        {41, Take::Double},
                                        {71, Take::Int},
                                        {72, Take::Int},
                                        {74, Take::Int},
                                        {70, Take::Int},
                                        {101, Take::Present, Need::Embedded}};

// What every text needs of its groups.
struct TextValues {
  Point insertion;
  bool alignmentSeen = false;
  Point alignment;
  double height = 0.0;
  double rotation = 0.0;  // degrees
  double oblique = 0.0;   // degrees
  double widthFactor = 1.0;
  int16_t flags = 0;       // 71: 2 backwards, 4 upside down
  int16_t horizontal = 0;  // 72
  int16_t vertical = 0;    // 73, or 74
};

template <std::size_t N>
TextValues ValuesOf(const Groups<N>& g, int16_t verticalCode) {
  TextValues v;
  v.insertion = {g.Number(10), g.Number(20)};
  v.alignmentSeen = g.Seen(11) || g.Seen(21);
  v.alignment = {g.Number(11, v.insertion.x), g.Number(21, v.insertion.y)};
  v.height = g.Number(40);
  v.rotation = std::fmod(g.Number(50, 0.0), 360.0);
  v.oblique = std::fmod(g.Number(51, 0.0), 360.0);
  v.widthFactor = g.Number(41, 1.0);
  v.flags = g.Int(71);
  v.horizontal = g.Int(72);
  v.vertical = g.Int(verticalCode);
  return v;
}

// The character frame: mirrored as the flags say, scaled to the height and
// width, sheared by the obliquing angle (taken between −60 and 60 degrees)
// and rotated, as the R12 reader builds it.
Transform CharacterFrame(const TextValues& v, double height, double widthFactor, double rotation) {
  double oblique = v.oblique > 180.0 ? v.oblique - 360.0 : v.oblique;
  if (oblique < -60.0) oblique = -60.0;
  if (oblique > 60.0) oblique = 60.0;
  Transform frame;
  SetIdentity(frame);
  if (v.flags & 4) MirrorY(frame);
  if (v.flags & 2) MirrorX(frame);
  const double h = 0.05 * height;
  Scale(frame, h * 1.4 * widthFactor, h);
  ShearX(frame, std::tan(Radians(oblique)));
  Rotate(frame, rotation);
  return frame;
}

// The string as code points (escapes, caret and %% codes resolved).
std::span<const char32_t> DecodeString(Conversion& run, std::string_view raw) {
  const std::span<char32_t> codePoints(Scratch(run).CodePoints.get(), kValueBufferSize);
  const TextCodec& codec = run.drawing.Codec;
  const DecodeResult decoded = DecodeValue(codec, raw, codePoints);
  if (decoded.Truncated) ++run.report.TruncatedValues;
  return codePoints.first(DecodeTextString(codec, codePoints.first(decoded.Length)));
}

void WriteText(Conversion& run, const ResolvedAttributes& attributes, const TextValues& v,
               std::span<const char32_t> text) {
  if (text.empty()) return;
  const double characters = static_cast<double>(EncodedLength(run, text));
  double height = v.height;
  double widthFactor = v.widthFactor;
  double rotation = Radians(v.rotation);
  const bool stretched = v.horizontal == 3 || v.horizontal == 5;
  if (stretched && v.alignmentSeen) {
    const double dx = v.alignment.x - v.insertion.x;
    const double dy = v.alignment.y - v.insertion.y;
    const double length = std::hypot(dx, dy);
    const double natural = characters * kCharacterAdvance * height * widthFactor;
    if (length > 0.0 && natural > 0.0) {
      rotation = std::atan2(dy, dx);
      const double stretch = length / natural;
      widthFactor *= stretch;
      if (v.horizontal == 3) height *= stretch;
    }
  }
  const Transform frame = CharacterFrame(v, height, widthFactor, rotation);

  Point anchor = v.insertion;
  double fraction = 0.0;
  double above = 0.0;  // grid units of the anchor above the baseline
  if (!stretched && (v.horizontal != 0 || v.vertical != 0)) {
    anchor = v.alignment;
    if (v.horizontal == 4) {
      fraction = 0.5;
      above = kLowerMiddleUnits;
    } else {
      if (v.horizontal == 1 || v.horizontal == 2) fraction = v.horizontal / 2.0;
      if (v.vertical == 1) above = kBottomUnits;
      if (v.vertical == 2) above = kMiddleUnits;
      if (v.vertical == 3) above = kHeightUnits;
    }
  }
  const Point baseline{anchor.x - above * frame.c, anchor.y - above * frame.d};
  WriteTextLine(run, attributes, baseline, fraction, frame, text);
}

// The text of a TEXT, ATTRIB or ATTDEF whose groups have been read, in its
// plane.
template <std::size_t N>
void DrawText(Conversion& run, EntityAttributes& attributes, const Groups<N>& g,
              int16_t verticalCode) {
  const ResolvedAttributes resolved = ResolveModernAttributes(run, attributes);
  ApplyEntityPlane(run, attributes);
  WriteText(run, resolved, ValuesOf(g, verticalCode), DecodeString(run, g.text.View()));
}

}  // namespace

void ConvertModernText(Conversion& run) {
  EntityAttributes attributes;
  Groups g(kTextFields);
  if (!ReadEntityGroups(run, g, attributes)) return;
  DrawText(run, attributes, g, 73);
}

void ConvertAttrib(Conversion& run) {
  EntityAttributes attributes;
  Groups g(kAttribFields);
  bool drawn = ReadEntityGroups(run, g, attributes);
  if (drawn && (g.Int(70) & kAttributeInvisible)) {
    MarkNotDrawn(run, NotDrawnReason::Invisible);
    drawn = false;
  }
  if (run.reader.GroupCode != 0) {  // an embedded MTEXT, drawn instead of the string
    const ResolvedAttributes resolved =
        drawn ? ResolveModernAttributes(run, attributes) : ResolvedAttributes{};
    ConvertEmbeddedMtext(run, attributes, resolved, drawn);
    return;
  }
  if (drawn) DrawText(run, attributes, g, 74);
}

void ConvertAttdef(Conversion& run) {
  EntityAttributes attributes;
  Groups g(kAttdefFields);
  bool drawn = ReadEntityGroups(run, g, attributes);
  if (run.reader.GroupCode != 0) SkipEntity(run);
  if (!drawn) return;
  if (run.reader.BlockDepth > 0) {
    MarkNotDrawn(run, NotDrawnReason::AttributeDefinition);
    return;
  }
  if (g.Int(70) & kAttributeInvisible) {
    MarkNotDrawn(run, NotDrawnReason::Invisible);
    return;
  }
  DrawText(run, attributes, g, 74);
}

}  // namespace dz
