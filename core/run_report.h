// What a run converted and what it did not, and why: per entity type the
// entities converted, approximated, skipped (by reason) and not drawn
// (paper space, frozen or switched-off layers, invisible entities, points on
// DEFPOINTS), the characters that became "?", and the entity faults that the
// modern reader skipped, each with its message and its lines. The entity
// loop counts every entity it meets, once per copy of an inserted block, so
// the counts are those of the drawing as it is drawn. The command line and
// the desktop program present it; nothing here allocates.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/errors.h"
#include "core/limits.h"

namespace dz {

struct Conversion;

inline constexpr int kMaxEntityTypeName = 31;  // characters of an entity type the report names
inline constexpr int kMaxReportedTypes = 64;   // entity types counted by name; the rest as one
inline constexpr int kMaxKeptFaults = 64;      // skipped faults kept with their message

// Why an entity was skipped.
enum class SkipReason : uint8_t {
  Unsupported,     // no handler for its type
  Fault,           // an entity fault (modern reader): its message is in Faults
  UndefinedBlock,  // an INSERT (DIMENSION, ACAD_TABLE) of a block that no BLOCK defines
                   // (modern reader)
  OverLimit,       // more than a fixed limit holds (the vertices of a hatch's boundary)
};
inline constexpr int kSkipReasonCount = 4;
// "unsupported", "fault", "undefined block", "over a limit"
std::string_view SkipReasonName(SkipReason reason);

// Why an entity was read but not drawn (modern reader).
enum class NotDrawnReason : uint8_t {
  PaperSpace,           // 67 = 1
  FrozenLayer,          // its layer is frozen (70 & 1)
  OffLayer,             // its layer is switched off (negative colour)
  Invisible,            // 60 = 1
  Defpoints,            // a point on the layer DEFPOINTS
  AttributeDefinition,  // an ATTDEF inside a block (its inserts show their ATTRIBs)
};
inline constexpr int kNotDrawnReasonCount = 6;
// "paper space", "frozen layers", "layers switched off", "invisible", "DEFPOINTS",
// "attribute definitions"
std::string_view NotDrawnReasonName(NotDrawnReason reason);

struct EntityTypeCounts {
  char Name[kMaxEntityTypeName + 1] = {};
  uint64_t Converted = 0;
  uint64_t Approximated = 0;
  uint64_t NotDrawn = 0;
  uint64_t Skipped[kSkipReasonCount] = {};
};

// One entity fault that the modern reader skipped.
struct SkippedFault {
  Error error = Error::Stopped;
  At lines;
  char Entity[kMaxEntityTypeName + 1] = {};
  char Block[kTextBufferSize] = {};    // the block being expanded, empty at depth 0
  char Message[kTextBufferSize] = {};  // the numbered message, lines separated by '\n'
};

// Why a run in the R12 reader failed where the modern reader would not: the
// command line says so in a line of its own.
enum class ReadHint : uint8_t {
  None,
  LastLineWithoutBreak,  // the final EOF line ends without a line break
  ByLayerColour,         // colour 256 (BYLAYER written out)
};

// The entity a depth's handler is converting: what became of it.
enum class EntityOutcome : uint8_t { Converted, Approximated, NotDrawn, Skipped };
struct PendingEntity {
  EntityOutcome Outcome = EntityOutcome::Converted;
  NotDrawnReason Reason = NotDrawnReason::PaperSpace;
  SkipReason Skip = SkipReason::Unsupported;
};

struct RunReport {
  EntityTypeCounts Types[kMaxReportedTypes];
  int TypeCount = 0;
  // The slot of each keyword's type in Types, -1 until it is first met.
  int16_t KeywordSlot[kKeywordCount] = {};
  // Entities of types beyond the table, counted as one type "other".
  EntityTypeCounts Other;
  uint64_t NotDrawn[kNotDrawnReasonCount] = {};
  // Characters of texts that ZRG text cannot hold ("?", an escape, or
  // dropped), and values longer than a line may be (cut).
  uint64_t ReplacedCharacters = 0;
  uint64_t TruncatedValues = 0;
  // Pattern hatches drawn as their boundary only: the pattern is not filled.
  uint64_t UnfilledPatterns = 0;
  SkippedFault Faults[kMaxKeptFaults];
  int KeptFaults = 0;
  uint64_t FaultCount = 0;
  ReadHint Hint = ReadHint::None;
  // The R12 reader reads the drawing's final EOF group.
  bool ReadingFinalEof = false;
  // The error that ended a failed run (Stopped for a stop of the caller's
  // limit) and the lines its message names.
  bool Failed = false;
  Error Failure = Error::Stopped;
  At FailureLines;
  // Entity handlers in progress: while above 0, an entity fault of the
  // modern reader skips the entity instead of ending the run.
  int32_t FaultScope = 0;
  PendingEntity Pending[kInputSlots];
};

void ResetRunReport(RunReport& report);

// The slot of an entity type in Types: by its keyword when it has one
// (keyword >= 0), else by its name; -1 for "other" when the table is full.
int EntityTypeSlot(RunReport& report, int16_t keyword, std::string_view name);
EntityTypeCounts& TypeCounts(RunReport& report, int slot);

// Called by a handler before it returns: the entity it is converting was not
// drawn, or was drawn approximately (a curve as segments).
void MarkNotDrawn(Conversion& run, NotDrawnReason reason);
void MarkApproximated(Conversion& run);
void MarkSkipped(Conversion& run, SkipReason reason);

// The errors that, in the modern reader, skip the entity they are found in:
// a value out of range, a repeated or missing group, a name or text too long,
// nesting too deep.
bool IsEntityFault(Error error);
// Keeps the fault's message and lines (the first kMaxKeptFaults of them).
void KeepEntityFault(Conversion& run, Error error, At where);
// Thrown by ReportError for an entity fault that the entity loop skips;
// caught by the entity loop only.
struct EntityFault {
  Error error;
};

// The counts of a report as they stood at one moment, to add what was
// counted after it again: the copies of a block that leave nothing behind
// but counts are counted without being made.
struct ReportCounts {
  EntityTypeCounts Types[kMaxReportedTypes];  // the first TypeCount are taken
  int TypeCount = 0;
  EntityTypeCounts Other;
  uint64_t NotDrawn[kNotDrawnReasonCount] = {};
  uint64_t ReplacedCharacters = 0;
  uint64_t TruncatedValues = 0;
  uint64_t UnfilledPatterns = 0;
  uint64_t FaultCount = 0;
  int KeptFaults = 0;
};
void TakeCounts(const RunReport& report, ReportCounts& counts);
// Adds what the report counted since counts were taken, times more. A type
// first met since then started at 0.
void RepeatCounts(RunReport& report, const ReportCounts& counts, uint64_t times);

// Skipped and not drawn entities, faults included.
uint64_t SkippedCount(const RunReport& report);
uint64_t NotDrawnCount(const RunReport& report);
// Whether anything was not converted: something skipped or not drawn, a
// character replaced, a value cut or a hatch pattern not filled.
bool AnythingLeftOut(const RunReport& report);

}  // namespace dz
