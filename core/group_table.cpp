// Table-driven reading of a definition's groups.
#include "core/group_table.h"

#include <cstring>

#include "core/conversion.h"
#include "core/decoded_groups.h"
#include "core/group_reader.h"
#include "core/layers.h"
#include "core/modern_attributes.h"

namespace dz {
namespace {

// ParseDouble, ParseInt and LookupKeyword of a group: a decoded group whose
// value was taken before gives what was found then without a call.
inline void TakeDouble(Conversion& run) {
  GroupReader& r = run.reader;
  if (const DecodedGroup* g = r.ReplayedGroup; g && (g->Parsed & kParsedNumberValid))
    r.DoubleValue = g->Number;
  else
    ParseDouble(run);
}

inline void TakeInt(Conversion& run) {
  GroupReader& r = run.reader;
  if (const DecodedGroup* g = r.ReplayedGroup; g && (g->Parsed & kParsedIntegerValid))
    r.IntValue = g->Integer;
  else
    ParseInt(run);
}

inline void TakeKeyword(Conversion& run) {
  GroupReader& r = run.reader;
  if (const DecodedGroup* g = r.ReplayedGroup)
    r.KeywordIndex = g->Keyword;
  else
    LookupKeyword(run);
}

void KeepText(GroupText& text, const char* data, int16_t length) {
  std::memcpy(text.data, data, static_cast<std::size_t>(length));
  text.data[length] = '\0';
  text.length = length;
}

void TakeValue(Conversion& run, const GroupField& field, FieldValue& value, GroupText& text) {
  GroupReader& r = run.reader;
  switch (field.take) {
    case Take::Length:
      TakeDouble(run);
      value.number = r.DoubleValue * run.drawing.UnitFactor;
      break;
    case Take::Angle:
      TakeDouble(run);
      if (r.DoubleValue < kMinAngle || r.DoubleValue > kMaxAngle)
        ReportError(run, Error::IllegalValue, GroupLines(run));
      value.number = r.DoubleValue;
      break;
    case Take::Double:
      TakeDouble(run);
      value.number = r.DoubleValue;
      break;
    case Take::Int:
      TakeInt(run);
      value.integer = r.IntValue;
      break;
    case Take::Int32:
      value.wide = ParseInt32(run);
      break;
    case Take::Text:
      KeepText(text, r.GroupValue, r.GroupValueLength);
      if (r.ValueTruncated) ++run.report.TruncatedValues;
      break;
    case Take::Line:
      KeepText(text, r.ValueLine, r.ValueLineLength);
      if (r.ValueTruncated) ++run.report.TruncatedValues;
      break;
    case Take::Present:
      break;
  }
}

}  // namespace

bool ReadGroups(Conversion& run, std::span<const GroupField> fields, std::span<FieldValue> values,
                GroupText& text, EntityAttributes* attributes, Error missing, void* context) {
  GroupReader& r = run.reader;
  const bool modern = run.drawing.Modern;
  const int32_t firstLine = r.LineCount - 1;
  for (;;) {
    ReadGroup(run);
    if (modern) SkipApplicationGroups(run);
    if (r.GroupCode == 0) {
      TakeKeyword(run);
      break;
    }
    if (attributes && (modern ? ReadModernCommonGroup(run, *attributes)
                              : (r.GroupCode == 8 || r.GroupCode == 6 || r.GroupCode == 62) &&
                                    ReadCommonGroup(run, *attributes)))
      continue;
    std::size_t i = 0;
    while (i < fields.size() && fields[i].code != r.GroupCode) ++i;
    if (i == fields.size()) continue;
    const GroupField& field = fields[i];
    FieldValue& value = values[i];
    if (field.need == Need::Repeated || value.line == 0)
      value.line = r.LineCount;
    else
      MarkSeen(run, value.line);  // Error 13
    TakeValue(run, field, value, text);
    if (field.then) field.then(run, value, context);
    if (field.need == Need::Embedded) break;
  }

  // The modern reader takes an entity without a layer as one on layer "0".
  bool complete = !attributes || attributes->LayerSeen != 0 || modern;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].need == Need::Required && values[i].line == 0) complete = false;
  if (!complete) ReportError(run, missing, DefinitionLines(run, firstLine));
  return !modern || !attributes || CheckEntityDrawn(run, *attributes);
}

}  // namespace dz
