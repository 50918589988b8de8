// The command line's words on a drawing beyond the numbered messages.
#include "tools/dxf2zrg/read_report.h"

#include <algorithm>
#include <cstdint>

#include "core/binary_dxf.h"
#include "core/conversion.h"
#include "core/drawing.h"
#include "core/run_report.h"
#include "core/text_codec.h"
#include "core/units.h"

namespace dz {
namespace {


std::string Plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The entity types with their counts, in the order the report lists them:
// the most first, then by name.
std::vector<const EntityTypeCounts*> TypesOf(const RunReport& report) {
  std::vector<const EntityTypeCounts*> types;
  for (int i = 0; i < report.TypeCount; ++i) types.push_back(&report.Types[i]);
  const EntityTypeCounts& other = report.Other;
  if (other.Converted || other.Approximated || other.NotDrawn ||
      std::any_of(std::begin(other.Skipped), std::end(other.Skipped), [](uint64_t n) { return n; }))
    types.push_back(&other);
  return types;
}

std::string SkippedPart(const RunReport& report) {
  struct Item {
    uint64_t count;
    std::string text;
  };
  std::vector<Item> items;
  for (const EntityTypeCounts* t : TypesOf(report)) {
    const uint64_t unsupported = t->Skipped[static_cast<int>(SkipReason::Unsupported)];
    const uint64_t faults = t->Skipped[static_cast<int>(SkipReason::Fault)];
    const uint64_t undefined = t->Skipped[static_cast<int>(SkipReason::UndefinedBlock)];
    const uint64_t overLimit = t->Skipped[static_cast<int>(SkipReason::OverLimit)];
    const std::string name = t->Name;
    if (unsupported) items.push_back({unsupported, std::to_string(unsupported) + " " + name});
    if (faults)
      items.push_back({faults, std::to_string(faults) + " " + name +
                                   (faults == 1 ? " with a fault" : " with faults")});
    if (undefined)
      items.push_back(
          {undefined, std::to_string(undefined) + " " + name +
                          (undefined == 1 ? " of an undefined block" : " of undefined blocks")});
    if (overLimit)
      items.push_back({overLimit, std::to_string(overLimit) + " " + name + " over a limit"});
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.count > b.count; });
  std::string out;
  for (const Item& i : items) out += (out.empty() ? "" : ", ") + i.text;
  return out;
}

std::string NotDrawnPart(const RunReport& report) {
  static constexpr const char* kWords[kNotDrawnReasonCount] = {
      "in paper space", "on frozen layers", "on layers switched off",
      "invisible",      "on DEFPOINTS",     "ATTDEF in blocks"};
  std::string out;
  for (int i = 0; i < kNotDrawnReasonCount; ++i) {
    const uint64_t n = report.NotDrawn[i];
    if (n == 0) continue;
    // The points of dimensions are named as such.
    const std::string count = i == static_cast<int>(NotDrawnReason::Defpoints)
                                  ? Plural(n, "point", "points")
                                  : std::to_string(n);
    out += (out.empty() ? "" : ", ") + count + " " + kWords[i];
  }
  return out;
}

std::string ReplacedPart(const Conversion& run) {
  const uint64_t n = run.report.ReplacedCharacters;
  if (n == 0) return {};
  switch (run.options.UnmappablePolicy) {
    case Unmappable::Question:
      return Plural(n, "character", "characters") + " became \"?\"";
    case Unmappable::Escape:
      return Plural(n, "character", "characters") + " became \\U+ escapes";
    case Unmappable::Drop:
      return Plural(n, "character", "characters") + " dropped";
  }
  return {};
}

// The release a $ACADVER value names, for messages.
std::string ReleaseOf(std::string_view acadver) {
  struct Release {
    int number;
    const char* name;
  };
  static constexpr Release kReleases[] = {{1012, "R13"},   {1014, "R14"},   {1015, "R2000"},
                                          {1018, "R2004"}, {1021, "R2007"}, {1024, "R2010"},
                                          {1027, "R2013"}, {1032, "R2018"}};
  const int v = ParseAcadVersion(acadver);
  const char* name = nullptr;
  for (const Release& r : kReleases)
    if (v >= r.number) name = r.name;
  return name ? std::string(" (") + name + (v > 1032 ? " or later)" : ")") : std::string();
}

}  // namespace

std::string SummaryLine(const Conversion& run, const std::string& source) {
  const RunReport& report = run.report;
  if (!AnythingLeftOut(report)) return {};
  std::string line =
      "dxf2zrg: " + source + ": " + Plural(run.output.RecordCount, "record", "records");
  if (const std::string s = SkippedPart(report); !s.empty()) line += "; skipped " + s;
  if (const std::string s = NotDrawnPart(report); !s.empty()) line += "; not drawn " + s;
  if (const std::string s = ReplacedPart(run); !s.empty()) line += "; " + s;
  if (report.TruncatedValues)
    line += "; " + Plural(report.TruncatedValues, "value", "values") + " cut to " +
            std::to_string(kMaxModernLine) + " characters";
  if (report.UnfilledPatterns)
    line += "; " + Plural(report.UnfilledPatterns, "hatch pattern", "hatch patterns") +
            " not filled (boundary drawn)";
  return line;
}

std::vector<std::string> HintLines(const Conversion& run, const std::string& source) {
  std::vector<std::string> lines;
  const DrawingState& d = run.drawing;
  const InputKind kind = d.Signature.Kind;
  if (kind == InputKind::BinaryDxf) {
    lines.push_back("dxf2zrg: " + source +
                    " is a binary DXF file; only text DXF files are read (save the drawing as "
                    "text DXF)");
    return lines;
  }
  if (kind != InputKind::Text && kind != InputKind::Utf8Bom) {
    lines.push_back("dxf2zrg: " + source + " is " + std::string(InputKindName(kind)) +
                    " text; DXF files are 8-bit or UTF-8 text");
    return lines;
  }
  if (d.Modern) return lines;
  const std::string modern = "; --dxf modern reads it";
  if (IsModernVersion(d.AcadVer)) {
    lines.push_back("dxf2zrg: " + source + " is an " + d.AcadVer + ReleaseOf(d.AcadVer) +
                    " drawing, which the R12 reader (--dxf r12) does not read" + modern);
  } else if (kind == InputKind::Utf8Bom) {
    lines.push_back("dxf2zrg: " + source +
                    " starts with a UTF-8 byte order mark, which R12 reading refuses" + modern);
  } else if (run.report.Hint == ReadHint::LastLineWithoutBreak) {
    lines.push_back("dxf2zrg: the last line of " + source +
                    " (EOF) has no line break, which R12 reading refuses" + modern);
  } else if (run.report.Hint == ReadHint::ByLayerColour) {
    lines.push_back("dxf2zrg: colour 256 (BYLAYER written out) is refused by R12 reading" + modern);
  }
  return lines;
}

void AddReadFacts(const Conversion& run, bool converted, DrawingReport& r) {
  const DrawingState& d = run.drawing;
  const RunReport& report = run.report;
  r.mode = d.Modern ? "modern" : "r12";
  if (d.AcadVer[0]) r.acadVer = std::string(d.AcadVer);
  if (d.Modern) r.encoding = std::string(CodePageName(d.Codec.Page));
  r.units = std::string(UnitName(d.Units));
  r.unitFactor = d.UnitFactor;
  if (!converted) r.records.reset();
  for (const EntityTypeCounts* t : TypesOf(report)) {
    EntityCounts& c = r.entities[t->Name];
    c.converted = t->Converted;
    c.approximated = t->Approximated;
    c.notDrawn = t->NotDrawn;
    for (int i = 0; i < kSkipReasonCount; ++i)
      if (t->Skipped[i]) c.skipped[std::string(SkipReasonName(static_cast<SkipReason>(i)))] = t->Skipped[i];
  }
  for (int i = 0; i < kNotDrawnReasonCount; ++i)
    if (report.NotDrawn[i])
      r.notDrawn[std::string(NotDrawnReasonName(static_cast<NotDrawnReason>(i)))] =
          report.NotDrawn[i];
  if (d.Modern || report.ReplacedCharacters) r.replacedCharacters = report.ReplacedCharacters;
  if (d.Modern || report.TruncatedValues) r.truncatedValues = report.TruncatedValues;
  if (d.Modern || report.UnfilledPatterns) r.unfilledPatterns = report.UnfilledPatterns;
  for (int i = 0; i < report.KeptFaults; ++i) {
    const SkippedFault& f = report.Faults[i];
    Fault fault;
    fault.error = static_cast<int>(f.error);
    fault.message = f.Message;
    fault.lines = LineRange{f.lines.first, f.lines.last};
    fault.entity = f.Entity;
    if (f.Block[0]) fault.block = std::string(f.Block);
    r.skippedFaults.push_back(std::move(fault));
  }
  if (report.FaultCount) r.skippedFaultCount = report.FaultCount;
}

}  // namespace dz
