// Which reader reads a drawing, decided from its first bytes, and the unit
// in force.
#include "core/drawing.h"

#include <cstring>

#include "core/conversion.h"
#include "core/group_reader.h"
#include "core/modern_tables.h"
#include "core/units.h"

namespace dz {
namespace {

std::string_view Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The lines of a piece of text, one after the other; false when no whole
// line (one that ends with a line feed) is left.
bool NextLine(std::string_view& text, std::string_view& line) {
  const std::size_t nl = text.find('\n');
  if (nl == std::string_view::npos) return false;
  line = text.substr(0, nl);
  text.remove_prefix(nl + 1);
  return true;
}

bool NextGroup(std::string_view& text, std::string_view& code, std::string_view& value) {
  for (;;) {
    if (!NextLine(text, code) || !NextLine(text, value)) return false;
    code = Trim(code);
    value = Trim(value);
    if (code != "999") return true;
  }
}

}  // namespace

std::string_view DxfModeName(DxfMode mode) {
  switch (mode) {
    case DxfMode::Auto:
      return "auto";
    case DxfMode::R12:
      return "r12";
    case DxfMode::Modern:
      return "modern";
  }
  return "auto";
}

AcadVerScan FindAcadVer(std::string_view head, char (&out)[kMaxAcadVerLength + 1]) {
  out[0] = '\0';
  std::string_view code, value;
  if (!NextGroup(head, code, value)) return AcadVerScan::More;
  if (code != "0" || value != "SECTION") return AcadVerScan::None;
  if (!NextGroup(head, code, value)) return AcadVerScan::More;
  if (code != "2" || value != "HEADER") return AcadVerScan::None;
  for (;;) {
    if (!NextGroup(head, code, value)) return AcadVerScan::More;
    if (code == "0") return AcadVerScan::None;
    if (code != "9" || value != "$ACADVER") continue;
    if (!NextGroup(head, code, value)) return AcadVerScan::More;
    if (code == "0" || code == "9") return AcadVerScan::None;
    const std::size_t n = value.size() < static_cast<std::size_t>(kMaxAcadVerLength)
                              ? value.size()
                              : static_cast<std::size_t>(kMaxAcadVerLength);
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return AcadVerScan::Found;
  }
}

bool IsModernVersion(std::string_view acadver) {
  return ParseAcadVersion(acadver) >= 1012;
}

void PeekDrawing(Conversion& run) {
  DrawingState& d = run.drawing;
  GroupReader& r = run.reader;
  d = DrawingState{};
  r.InputHandle = r.DxfHandle;
  // Piece after piece until the first bytes tell, or the buffer is full.
  std::string_view head = PeekInput(run);
  d.Signature = DetectInputKind(
      head.substr(0, head.size() < kInputKindBytes ? head.size() : kInputKindBytes));
  // The reader's input ends at a Ctrl-Z: a binary file's sentinel shows up
  // to the Ctrl-Z in it, and the input ends there.
  const std::string_view title = kBinaryDxfSentinel.substr(0, kBinaryDxfSentinel.find('\x1a'));
  if (head == title && r.State.InputEnded)
    d.Signature = {InputKind::BinaryDxf, kBinaryDxfSentinel.size()};
  const std::size_t mark = d.Signature.Kind == InputKind::Utf8Bom ? d.Signature.MarkLength : 0;
  while (FindAcadVer(head.substr(mark), d.AcadVer) == AcadVerScan::More && PeekMore(run))
    head = PeekInput(run);
  const std::string_view acadver{d.AcadVer};

  switch (run.options.Mode) {
    case DxfMode::Auto:
      d.Modern = IsModernVersion(acadver);
      break;
    case DxfMode::R12:
      d.Modern = false;
      break;
    case DxfMode::Modern:
      d.Modern = true;
      break;
  }
  r.ModernLines = d.Modern;
  if (d.Modern) {
    // The modern reader reads UTF-8 text with a byte order mark from the
    // first byte after it.
    if (d.Signature.Kind == InputKind::Utf8Bom)
      SkipPeekedBytes(run, static_cast<int>(d.Signature.MarkLength));
    PrepareModernTables(run);
  }
  d.Codec = MakeTextCodec(acadver, {});
  SetDrawingUnits(run);
}

void SetDrawingUnits(Conversion& run) {
  DrawingState& d = run.drawing;
  int code = 0;
  if (run.options.UnitsOverride >= 0)
    code = run.options.UnitsOverride;
  else if (d.Modern && d.InsUnits >= 0 && d.InsUnits <= kMaxInsunits)
    code = d.InsUnits;
  d.Units = code;
  d.UnitFactor = InsunitsFactor(code).value_or(kUnitFactor);
}

}  // namespace dz
