// The entity loop.
#include "core/dispatch.h"

#include <cstdlib>
#include <cstring>

#include "core/conversion.h"
#include "core/errors.h"
#include "core/group_reader.h"
#include "core/run_report.h"

namespace dz {
namespace {

// Keywords that end a loop or a section rather than name an entity: met
// where they do not belong, they are skipped without being counted.
bool IsStructural(int16_t keyword) {
  return keyword == KwENDSEC || keyword == KwEOB || keyword == KwEOF || keyword == KwSECTION;
}

// By its keyword when it has one: after an INSERT the group last read is
// the block's, and only the keyword is the following entity's.
int SlotOfCurrentEntity(Conversion& run) {
  const GroupReader& r = run.reader;
  if (r.KeywordIndex >= 0)
    return EntityTypeSlot(run.report, r.KeywordIndex, KeywordTable[r.KeywordIndex]);
  return EntityTypeSlot(run.report, r.KeywordIndex,
                        {r.GroupValue, static_cast<std::size_t>(r.GroupValueLength)});
}

void Count(EntityTypeCounts& counts, const PendingEntity& done) {
  switch (done.Outcome) {
    case EntityOutcome::Converted:
      ++counts.Converted;
      break;
    case EntityOutcome::Approximated:
      ++counts.Approximated;
      break;
    case EntityOutcome::NotDrawn:
      ++counts.NotDrawn;
      break;
    case EntityOutcome::Skipped:
      ++counts.Skipped[static_cast<int>(done.Skip)];
      break;
  }
}

PendingEntity& PendingAt(Conversion& run) {
  const int depth = run.reader.BlockDepth < kInputSlots ? run.reader.BlockDepth : kInputSlots - 1;
  return run.report.Pending[depth];
}

void CountPending(Conversion& run, int slot) {
  const PendingEntity& done = PendingAt(run);
  Count(TypeCounts(run.report, slot), done);
  if (done.Outcome == EntityOutcome::NotDrawn) ++run.report.NotDrawn[static_cast<int>(done.Reason)];
}

// The handler of an entity of the modern reader that has no keyword.
EntityHandler NamedHandlerOf(const Conversion& run) {
  const GroupReader& r = run.reader;
  const std::string_view name{r.GroupValue, static_cast<std::size_t>(r.GroupValueLength)};
  for (const NamedHandler& row : run.namedHandlers)
    if (row.Name == name) return row.Handler;
  return nullptr;
}

// After an entity fault: on to the next entity, past the vertices or
// attributes of the skipped one and their SEQEND.
void ResumeAfterFault(Conversion& run) {
  GroupReader& r = run.reader;
  if (r.GroupCode != 0)
    SkipEntity(run);
  else
    LookupKeyword(run);
  while (r.KeywordIndex == KwVERTEX || r.KeywordIndex == KwATTRIB) SkipEntity(run);
  if (r.KeywordIndex == KwSEQEND) SkipEntity(run);
}

void DispatchR12(Conversion& run, int16_t end) {
  GroupReader& r = run.reader;
  const EntityHandlerTable& handlers = *run.handlers;
  while (r.KeywordIndex != end) {
    const EntityHandler handler =
        r.KeywordIndex >= 0 ? handlers[static_cast<std::size_t>(r.KeywordIndex)] : nullptr;
    if (!handler) {
      SkipUnsupportedEntity(run);
      continue;
    }
    const int slot = SlotOfCurrentEntity(run);
    PendingAt(run) = PendingEntity{};
    handler(run);
    CountPending(run, slot);
  }
}

// One entity of the modern reader with its handler. It runs with the
// placement it found and leaves it so, whatever it composed into it (an
// entity's plane); an entity fault skips the entity (and, after it, the
// entity's vertices or attributes unless it is an attribute itself).
void ConvertModernEntity(Conversion& run, EntityHandler handler, bool attribute) {
  GroupReader& r = run.reader;
  RunReport& report = run.report;
  const int slot = SlotOfCurrentEntity(run);
  PendingAt(run) = PendingEntity{};
  const Transform placement = run.transform.CurrentTransform;
  const int32_t scope = report.FaultScope++;
  const int keptBefore = report.KeptFaults;
  try {
    handler(run);
  } catch (const EntityFault&) {
    report.FaultScope = scope;
    run.transform.CurrentTransform = placement;
    EntityTypeCounts& counts = TypeCounts(report, slot);
    ++counts.Skipped[static_cast<int>(SkipReason::Fault)];
    if (report.KeptFaults > keptBefore)
      std::memcpy(report.Faults[keptBefore].Entity, counts.Name, sizeof counts.Name);
    if (!attribute)
      ResumeAfterFault(run);
    else if (r.GroupCode != 0)
      SkipEntity(run);
    else
      LookupKeyword(run);
    return;
  }
  report.FaultScope = scope;
  run.transform.CurrentTransform = placement;
  CountPending(run, slot);
}

void DispatchModern(Conversion& run, int16_t end) {
  GroupReader& r = run.reader;
  const EntityHandlerTable& handlers = *run.handlers;
  while (r.KeywordIndex != end) {
    const EntityHandler handler = r.KeywordIndex >= 0
                                      ? handlers[static_cast<std::size_t>(r.KeywordIndex)]
                                      : NamedHandlerOf(run);
    if (!handler) {
      SkipUnsupportedEntity(run);
      continue;
    }
    ConvertModernEntity(run, handler, false);
  }
}

}  // namespace

void SkipUnsupportedEntity(Conversion& run) {
  if (!IsStructural(run.reader.KeywordIndex)) {
    EntityTypeCounts& counts = TypeCounts(run.report, SlotOfCurrentEntity(run));
    ++counts.Skipped[static_cast<int>(SkipReason::Unsupported)];
  }
  SkipEntity(run);
}

void SkipEntity(Conversion& run) {
  do ReadGroup(run);
  while (run.reader.GroupCode != 0);
  LookupKeyword(run);
}

void DispatchAttributes(Conversion& run) {
  GroupReader& r = run.reader;
  // The INSERT's own outcome, which the attributes' handlers would replace.
  const PendingEntity owner = PendingAt(run);
  const EntityHandler handler = (*run.handlers)[KwATTRIB];
  while (r.KeywordIndex == KwATTRIB) {
    if (!run.drawing.Modern || !handler) {
      SkipUnsupportedEntity(run);
    } else if (owner.Outcome == EntityOutcome::NotDrawn) {
      const int slot = SlotOfCurrentEntity(run);
      PendingAt(run) = owner;
      SkipEntity(run);
      CountPending(run, slot);
    } else {
      ConvertModernEntity(run, handler, true);
    }
  }
  PendingAt(run) = owner;
  if (r.KeywordIndex != KwSEQEND) ReportError(run, Error::IncorrectGroup, GroupLines(run));
  SkipEntity(run);
}

void DispatchEntities(Conversion& run) {
  GroupReader& r = run.reader;
  ReadGroup(run);
  if (r.GroupCode != 0) ReportError(run, Error::IncorrectGroup, GroupLines(run));
  LookupKeyword(run);

  // Every run has its table: the one the caller of the run gave.
  if (!run.handlers) std::abort();
  const int16_t end = r.BlockDepth == 0 ? KwENDSEC : KwEOB;
  if (run.drawing.Modern)
    DispatchModern(run, end);
  else
    DispatchR12(run, end);
}

}  // namespace dz
