// What a run converted and what it did not.
#include "core/run_report.h"

#include <cstring>

#include "core/conversion.h"

namespace dz {
namespace {

constexpr std::string_view kSkipReasonNames[kSkipReasonCount] = {"unsupported", "fault",
                                                                 "undefined block", "over a limit"};
constexpr std::string_view kNotDrawnReasonNames[kNotDrawnReasonCount] = {
    "paper space", "frozen layers", "layers switched off",
    "invisible",   "DEFPOINTS",     "attribute definitions"};

void CopyName(char* out, std::size_t size, std::string_view name) {
  const std::size_t n = name.size() < size - 1 ? name.size() : size - 1;
  if (n > 0) std::memcpy(out, name.data(), n);
  out[n] = '\0';
}

}  // namespace

std::string_view SkipReasonName(SkipReason reason) {
  return kSkipReasonNames[static_cast<int>(reason)];
}

std::string_view NotDrawnReasonName(NotDrawnReason reason) {
  return kNotDrawnReasonNames[static_cast<int>(reason)];
}

void ResetRunReport(RunReport& report) {
  for (int i = 0; i < report.TypeCount; ++i) report.Types[i] = EntityTypeCounts{};
  report.TypeCount = 0;
  for (int16_t& slot : report.KeywordSlot) slot = -1;
  report.Other = EntityTypeCounts{};
  CopyName(report.Other.Name, sizeof report.Other.Name, "other");
  for (uint64_t& n : report.NotDrawn) n = 0;
  report.ReplacedCharacters = 0;
  report.TruncatedValues = 0;
  report.UnfilledPatterns = 0;
  report.KeptFaults = 0;
  report.FaultCount = 0;
  report.Hint = ReadHint::None;
  report.ReadingFinalEof = false;
  report.Failed = false;
  report.Failure = Error::Stopped;
  report.FailureLines = {};
  report.FaultScope = 0;
}

int EntityTypeSlot(RunReport& report, int16_t keyword, std::string_view name) {
  if (keyword >= 0 && keyword < kKeywordCount && report.KeywordSlot[keyword] >= 0)
    return report.KeywordSlot[keyword];
  if (name.size() > static_cast<std::size_t>(kMaxEntityTypeName))
    name = name.substr(0, kMaxEntityTypeName);
  int slot = -1;
  for (int i = 0; i < report.TypeCount && slot < 0; ++i)
    if (name == report.Types[i].Name) slot = i;
  if (slot < 0 && report.TypeCount < kMaxReportedTypes) {
    slot = report.TypeCount++;
    CopyName(report.Types[slot].Name, sizeof report.Types[slot].Name, name);
  }
  if (slot >= 0 && keyword >= 0 && keyword < kKeywordCount)
    report.KeywordSlot[keyword] = static_cast<int16_t>(slot);
  return slot;
}

EntityTypeCounts& TypeCounts(RunReport& report, int slot) {
  return slot >= 0 ? report.Types[slot] : report.Other;
}

void MarkNotDrawn(Conversion& run, NotDrawnReason reason) {
  const int depth = run.reader.BlockDepth < kInputSlots ? run.reader.BlockDepth : kInputSlots - 1;
  run.report.Pending[depth] = {EntityOutcome::NotDrawn, reason};
}

void MarkApproximated(Conversion& run) {
  const int depth = run.reader.BlockDepth < kInputSlots ? run.reader.BlockDepth : kInputSlots - 1;
  run.report.Pending[depth].Outcome = EntityOutcome::Approximated;
}

void MarkSkipped(Conversion& run, SkipReason reason) {
  const int depth = run.reader.BlockDepth < kInputSlots ? run.reader.BlockDepth : kInputSlots - 1;
  PendingEntity& p = run.report.Pending[depth];
  p.Outcome = EntityOutcome::Skipped;
  p.Skip = reason;
}

bool IsEntityFault(Error error) {
  switch (error) {
    case Error::IllegalLayerColor:
    case Error::GroupTwice:
    case Error::NameTooLong:
    case Error::IncompleteEntity:
    case Error::IllegalValue:
    case Error::StringTooLong:
    case Error::NestingTooDeep:
      return true;
    default:
      return false;
  }
}

void KeepEntityFault(Conversion& run, Error error, At where) {
  RunReport& report = run.report;
  ++report.FaultCount;
  if (report.KeptFaults >= kMaxKeptFaults) return;
  SkippedFault& f = report.Faults[report.KeptFaults++];
  f.error = error;
  f.lines = where;
  f.Entity[0] = '\0';
  CopyName(f.Block, sizeof f.Block,
           run.reader.BlockDepth > 0 ? run.reader.CurrentBlockName.View() : std::string_view());
  FormatErrorMessage(error, where, run.paths.InputPath.c_str(), f.Message, sizeof f.Message);
}

void TakeCounts(const RunReport& report, ReportCounts& counts) {
  counts.TypeCount = report.TypeCount;
  for (int i = 0; i < report.TypeCount; ++i) counts.Types[i] = report.Types[i];
  counts.Other = report.Other;
  for (int i = 0; i < kNotDrawnReasonCount; ++i) counts.NotDrawn[i] = report.NotDrawn[i];
  counts.ReplacedCharacters = report.ReplacedCharacters;
  counts.TruncatedValues = report.TruncatedValues;
  counts.UnfilledPatterns = report.UnfilledPatterns;
  counts.FaultCount = report.FaultCount;
  counts.KeptFaults = report.KeptFaults;
}

void RepeatCounts(RunReport& report, const ReportCounts& counts, uint64_t times) {
  auto repeat = [times](uint64_t& now, uint64_t then) { now += (now - then) * times; };
  auto repeatType = [&](EntityTypeCounts& now, const EntityTypeCounts& then) {
    repeat(now.Converted, then.Converted);
    repeat(now.Approximated, then.Approximated);
    repeat(now.NotDrawn, then.NotDrawn);
    for (int i = 0; i < kSkipReasonCount; ++i) repeat(now.Skipped[i], then.Skipped[i]);
  };
  const EntityTypeCounts none;
  for (int i = 0; i < report.TypeCount; ++i)
    repeatType(report.Types[i], i < counts.TypeCount ? counts.Types[i] : none);
  repeatType(report.Other, counts.Other);
  for (int i = 0; i < kNotDrawnReasonCount; ++i) repeat(report.NotDrawn[i], counts.NotDrawn[i]);
  repeat(report.ReplacedCharacters, counts.ReplacedCharacters);
  repeat(report.TruncatedValues, counts.TruncatedValues);
  repeat(report.UnfilledPatterns, counts.UnfilledPatterns);
  repeat(report.FaultCount, counts.FaultCount);
}

uint64_t SkippedCount(const RunReport& report) {
  uint64_t n = 0;
  auto add = [&n](const EntityTypeCounts& c) {
    for (uint64_t s : c.Skipped) n += s;
  };
  for (int i = 0; i < report.TypeCount; ++i) add(report.Types[i]);
  add(report.Other);
  return n;
}

uint64_t NotDrawnCount(const RunReport& report) {
  uint64_t n = 0;
  for (uint64_t c : report.NotDrawn) n += c;
  return n;
}

bool AnythingLeftOut(const RunReport& report) {
  return SkippedCount(report) != 0 || NotDrawnCount(report) != 0 ||
         report.ReplacedCharacters != 0 || report.TruncatedValues != 0 ||
         report.UnfilledPatterns != 0;
}

}  // namespace dz
