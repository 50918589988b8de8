// TEXT: one text record holding the insertion point, the two vectors of the
// character frame and the translated characters in pieces of 15.
#include "entities/text.h"

#include <cmath>
#include <cstring>
#include <span>

#include "core/conversion.h"
#include "core/errors.h"
#include "core/group_reader.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/modern_attributes.h"
#include "core/output.h"
#include "core/text_codec.h"
#include "entities/entity_scratch.h"
#include "entities/handlers.h"
#include "geom/angles.h"

namespace dz {
namespace {

constexpr int kPieceLength = static_cast<int>(kEntryTextLength);  // characters of one text entry

// The insertion point, the height and the string are required; the string is
// the whole value line, blanks included.
constexpr GroupField kTextFields[] = {{10, Take::Length, Need::Required},
                                      {20, Take::Length, Need::Required},
                                      {40, Take::Length, Need::Required},
                                      {1, Take::Line, Need::Required},
                                      {50, Take::Angle},
                                      {51, Take::Angle},
                                      {41, Take::Double},
                                      {71, Take::Int}};

constexpr unsigned char kDegree = 0xB0;
constexpr unsigned char kDiameter = 0xD8;
constexpr unsigned char kSharpS = 0xDF;

// The German letters of the DOS character set and their ANSI codes; 0 when
// the byte is none of them.
unsigned char DosLetter(unsigned char c) {
  switch (c) {
    case 0x81:
      return 0xFC;  // ü
    case 0x84:
      return 0xE4;  // ä
    case 0x8E:
      return 0xC4;  // Ä
    case 0x94:
      return 0xF6;  // ö
    case 0x99:
      return 0xD6;  // Ö
    case 0x9A:
      return 0xDC;  // Ü
    case 0x9E:
      return kSharpS;
    case 0xE1:
      return kSharpS;
    default:
      return 0;
  }
}

class TextWriter {
 public:
  explicit TextWriter(TranslatedText& out) : out_(out) { out_.Length = 0; }
  // False once the text has grown beyond its limit.
  [[nodiscard]] bool Push(unsigned char c) {
    if (out_.Length == kMaxStringLength) return false;
    out_.Text[out_.Length++] = static_cast<char>(c);
    return true;
  }

 private:
  TranslatedText& out_;
};

}  // namespace

bool TranslateText(std::string_view raw, TranslatedText& out) {
  TextWriter w(out);
  // The text ends at its last byte or at a zero byte, whichever comes first.
  std::size_t end = 0;
  while (end < raw.size() && raw[end] != '\0') ++end;
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(raw[i]); };

  std::size_t i = 0;
  while (i < end) {
    const unsigned char c = at(i);
    if (const unsigned char letter = DosLetter(c)) {
      if (!w.Push(letter)) return false;
      ++i;
      continue;
    }
    if (c == '^') {
      // A caret that ends the text stands for itself: there is no control
      // character after it to drop.
      if (i + 1 == end) {
        if (!w.Push('^')) return false;
        ++i;
      } else {
        if (at(i + 1) == ' ' && !w.Push('^')) return false;
        i += 2;
      }
      continue;
    }
    if (c != '%' || i + 1 == end || at(i + 1) != '%') {
      if (!w.Push(c)) return false;
      ++i;
      continue;
    }
    // Two percent signs start a control sequence.
    if (i + 2 == end) break;  // %% at the very end: the text ends
    const unsigned char s = at(i + 2);
    if (s >= '0' && s <= '9') {
      std::size_t j = i + 2;
      int n = 0;
      while (j < end && j < i + 5 && at(j) >= '0' && at(j) <= '9') n = n * 10 + (at(j++) - '0');
      i = j;
      bool pushed = true;
      switch (n) {
        case 0:
          return true;  // the byte 0 ends the text
        case 127:
          pushed = w.Push(kDegree);
          break;
        case 128:
          pushed = w.Push('+') && w.Push('-');
          break;
        case 129:
          pushed = w.Push(kDiameter);
          break;
        case 132:
          pushed = w.Push(0xE4);
          break;
        case 142:
          pushed = w.Push(0xC4);
          break;
        case 148:
          pushed = w.Push(0xF6);
          break;
        case 153:
          pushed = w.Push(0xD6);
          break;
        case 154:
          pushed = w.Push(0xDC);
          break;
        case 158:
        case 225:
          pushed = w.Push(kSharpS);
          break;
        default:
          pushed = w.Push(n < 130 ? static_cast<unsigned char>(n) : '?');
          break;
      }
      if (!pushed) return false;
      continue;
    }
    bool pushed = true;
    switch (s) {
      case 'd':
        pushed = w.Push(kDegree);
        break;
      case 'k':
        pushed = w.Push(kDiameter);
        break;
      case 'p':
        pushed = w.Push('+') && w.Push('-');
        break;
      case '%':
        pushed = w.Push('%');
        break;
      case ' ':
        pushed = w.Push(' ');
        break;
      case 'o':
      case 'u':
        break;  // overline and underline are not kept
      default:
        // Only the two percent signs are dropped; the character is read as
        // any other.
        i += 2;
        continue;
    }
    if (!pushed) return false;
    i += 3;
  }
  return true;
}

void ConvertText(Conversion& run) {
  if (run.drawing.Modern) {
    ConvertModernText(run);
    return;
  }
  EntityAttributes attributes;
  Groups g(kTextFields);
  (void)ReadEntityGroups(run, g, attributes);
  Point insertion{g.Number(10), g.Number(20)};
  const double height = g.Number(40);
  const double rotation = Radians(g.Number(50, 0.0));
  // The obliquing angle is taken between −60 and 60 degrees.
  double obliqueDegrees = g.Number(51, 0.0);
  if (obliqueDegrees < -60.0) obliqueDegrees = -60.0;
  if (obliqueDegrees > 60.0) obliqueDegrees = 60.0;
  const double oblique = Radians(obliqueDegrees);
  const double width = g.Seen(41) ? g.Number(41) * 1.4 : 1.4;
  const int16_t flags = g.Int(71);

  BeginRecord(run);
  ApplyCommonAttributes(run, attributes);
  const bool backwards = (flags & 2) != 0;
  const bool upsideDown = (flags & 4) != 0;

  // The message names LineCount as it stands: the line of the group that
  // ended the entity.
  TranslatedText text;
  if (!TranslateText(g.text.View(), text)) ReportError(run, Error::StringTooLong, GroupLines(run));

  // A grid of 20 units per text height; the block transformation comes last.
  Transform frame;
  SetIdentity(frame);
  if (upsideDown) MirrorY(frame);
  if (backwards) MirrorX(frame);
  const double h = 0.05 * height;
  const double w = h * width;
  Scale(frame, w, h);
  ShearX(frame, std::tan(oblique));
  Rotate(frame, rotation);
  Compose(frame, run.transform.CurrentTransform);
  TransformPoint(insertion, insertion, run.transform.CurrentTransform);

  const int pieces = text.Length == 0 ? 1 : (text.Length + kPieceLength - 1) / kPieceLength;
  RecordBuffer& record = run.record;
  record.ObjectKind = KindText;
  AddPoint(record, insertion.x, insertion.y);
  AddParams(record, frame.a, frame.b);
  AddParams(record, frame.c, frame.d);
  for (int i = 0; i < pieces; ++i) {
    const int from = i * kPieceLength;
    int length = text.Length - from;
    if (length > kPieceLength) length = kPieceLength;
    AddText(record, text.Text + from, static_cast<std::size_t>(length));
  }
  AppendRecord(run);
}

}  // namespace dz
