// The text records of the modern reader's texts.
#include "entities/text_lines.h"

#include <array>

#include "core/conversion.h"
#include "core/output.h"
#include "core/text_codec.h"
#include "entities/polyline_segments.h"

namespace dz {
namespace {

constexpr std::size_t kPieceLength = kEntryTextLength;  // characters of one text entry

}  // namespace

std::size_t EncodedLength(const Conversion& run, std::span<const char32_t> text) {
  std::array<char, kMaxStringLength> piece;
  std::size_t length = 0;
  while (!text.empty()) {
    const EncodeResult e = EncodeWindows1252(text, run.options.UnmappablePolicy, piece);
    length += e.Length;
    if (e.Consumed == 0) break;  // cannot happen: a piece holds every escape
    text = text.subspan(e.Consumed);
  }
  return length;
}

void WriteTextRecord(Conversion& run, const ResolvedAttributes& attributes, Point start,
                     const Transform& frame, const char* text, std::size_t length) {
  BeginSegmentRecord(run, attributes, 0.0);
  RecordBuffer& record = run.record;
  const Transform& current = run.transform.CurrentTransform;
  Transform f = frame;
  f.e = 0.0;
  f.f = 0.0;
  Compose(f, current);
  TransformPoint(start, start, current);
  record.ObjectKind = KindText;
  AddPoint(record, start.x, start.y);
  AddParams(record, f.a, f.b);
  AddParams(record, f.c, f.d);
  std::size_t from = 0;
  do {
    const std::size_t n = length - from < kPieceLength ? length - from : kPieceLength;
    AddText(record, text + from, n);
    from += n;
  } while (from < length);
  AppendRecord(run);
}

void WriteTextLine(Conversion& run, const ResolvedAttributes& attributes, Point anchor,
                   double alignment, const Transform& frame, std::span<const char32_t> text) {
  if (text.empty()) return;
  // One character along the baseline, in the frame's own direction.
  const double stepX = kCharacterAdvanceUnits * frame.a;
  const double stepY = kCharacterAdvanceUnits * frame.b;
  std::size_t before = 0;
  const bool aligned = alignment != 0.0;
  const double width = aligned ? static_cast<double>(EncodedLength(run, text)) : 0.0;
  Point start{anchor.x - alignment * width * stepX, anchor.y - alignment * width * stepY};
  std::array<char, kMaxStringLength> piece;
  while (!text.empty()) {
    const EncodeResult e = EncodeWindows1252(text, run.options.UnmappablePolicy, piece);
    run.report.ReplacedCharacters += e.Replaced;
    if (e.Length > 0) {
      const double offset = static_cast<double>(before);
      WriteTextRecord(run, attributes, {start.x + offset * stepX, start.y + offset * stepY}, frame,
                      piece.data(), e.Length);
    }
    before += e.Length;
    if (e.Consumed == 0) break;
    text = text.subspan(e.Consumed);
  }
}

}  // namespace dz
