// Table-driven reading of a definition's groups.
#include "core/group_table.h"

#include <cstring>

#include "core/conversion.h"
#include "core/decoded_groups.h"
#include "core/group_reader.h"
#include "core/layers.h"
#include "core/modern_attributes.h"
#include "core/quick_number.h"

namespace dz {
namespace {

// ParseDouble, ParseInt and LookupKeyword of a group: a decoded group whose
// value was taken before gives what was found then without a call.
inline void TakeDouble(Conversion& run) {
  GroupReader& r = run.reader;
  if (const DecodedGroup* g = r.ReplayedGroup) {
    if (g->Parsed & kParsedNumberValid) {
      r.DoubleValue = g->Number;
      return;
    }
  } else if (QuickDouble(r.GroupValue, static_cast<std::size_t>(r.GroupValueLength),
                         &r.DoubleValue)) {
    return;
  }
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

inline void TakeValue(Conversion& run, const GroupField& field, FieldValue& value,
                      GroupText& text) {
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

// Whether a reading may be taken from a kept one: a decoded block read from
// a group boundary (its lines are 2i + 1 and 2i + 2).
bool MemoApplies(const Conversion& run) {
  const GroupReader& r = run.reader;
  const DecodedGroups* source = r.State.ReplaySource;
  return source && source->Used && r.LineCount == 2 * static_cast<int64_t>(r.State.ReplayNext);
}

// The layers known. The modern reader adds a layer for a name its table
// lacks, so a name it found keeps its index however many are added later;
// the R12 reader takes a name it does not know as layer 0, which holds only
// while no layer is added.
int32_t LayerCountOf(const Conversion& run) {
  return run.drawing.Modern ? run.modern->LayerCount : run.layers.LayerCount;
}

bool LayersStillHold(const Conversion& run, int32_t layersThen) {
  const int32_t now = LayerCountOf(run);
  return run.drawing.Modern ? layersThen <= now : layersThen == now;
}

// Whether nothing of the definition has been seen yet, as when its handler
// starts it; only such a reading is kept. Every later copy comes to the same
// group with the same table in the same state, since it reads the same
// groups in the same handlers.
bool NothingSeen(std::span<const FieldValue> values, const EntityAttributes* attributes) {
  for (const FieldValue& v : values)
    if (v.line != 0) return false;
  if (!attributes) return true;
  const EntityAttributes& a = *attributes;
  return a.LayerSeen == 0 && a.LineTypeSeen == 0 && a.ColorSeen == 0 && a.TrueColorSeen == 0 &&
         a.LineWeightSeen == 0 && a.InvisibleSeen == 0 && a.PaperSpaceSeen == 0 &&
         a.ExtrusionSeen[0] == 0 && a.ExtrusionSeen[1] == 0 && a.ExtrusionSeen[2] == 0 &&
         !a.ElevationSeen && !a.Elevation38Seen;
}

const GroupsMemo* FindMemo(const Conversion& run, std::span<const GroupField> fields,
                           const EntityAttributes* attributes) {
  const ReaderState& s = run.reader.State;
  const GroupsMemos& m = s.ReplaySource->Memos;
  if (s.ReplayNext >= m.At.size() || m.At[s.ReplayNext] == 0) return nullptr;
  const GroupsMemo& memo = m.Memos[m.At[s.ReplayNext] - 1];
  if (memo.Fields != fields.data() || memo.WithAttributes != (attributes != nullptr) ||
      !LayersStillHold(run, memo.LayerCount))
    return nullptr;
  return &memo;
}

// What reading the definition again would do: the fields, text and common
// groups it sets, the stop check of the groups passed over, and the code 0
// group that ends it read and looked up.
void ApplyMemo(Conversion& run, const GroupsMemo& memo, std::span<FieldValue> values,
               GroupText& text, EntityAttributes* attributes) {
  GroupReader& r = run.reader;
  const GroupsMemos& m = r.State.ReplaySource->Memos;
  for (uint32_t k = memo.FirstValue; k < memo.FirstValue + memo.ValueCount; ++k)
    values[m.Values[k].Field] = m.Values[k].Value;
  if (memo.HasText) {
    std::memcpy(text.data, m.Text.data() + memo.TextAt,
                static_cast<std::size_t>(memo.TextLength) + 1);
    text.length = memo.TextLength;
  }
  if (attributes) *attributes = m.Attributes[memo.AttributesAt];
  SkipToMemoEnd(run, memo.End);
  r.IntValue = memo.IntValue;
  r.DoubleValue = memo.DoubleValue;
}

// The capacity a vector grows to for add more elements, as push_back would
// make it, and the bytes that adds.
template <typename T>
std::size_t GrownCapacity(const std::vector<T>& v, std::size_t add) {
  const std::size_t need = v.size() + add;
  if (need <= v.capacity()) return v.capacity();
  return need > 2 * v.capacity() ? need : 2 * v.capacity();
}

// Keeps the reading that started at group start and just ended, if the
// block's budget has room for it.
void KeepMemo(Conversion& run, uint32_t start, std::span<const GroupField> fields,
              std::span<const FieldValue> values, const GroupText& text, bool hasText,
              const EntityAttributes* attributes) {
  GroupReader& r = run.reader;
  DecodedGroups& source = *r.State.ReplaySource;
  GroupsMemos& m = source.Memos;
  std::size_t seen = 0;
  for (const FieldValue& v : values) seen += v.line != 0;
  const std::size_t textBytes = hasText ? static_cast<std::size_t>(text.length) + 1 : 0;
  const std::size_t at = m.At.empty() ? source.Groups.size() : m.At.capacity();
  const std::size_t memos = GrownCapacity(m.Memos, 1);
  const std::size_t memoValues = GrownCapacity(m.Values, seen);
  const std::size_t texts = GrownCapacity(m.Text, textBytes);
  const std::size_t kept = GrownCapacity(m.Attributes, attributes ? 1 : 0);
  const std::size_t after = at * sizeof(uint32_t) + memos * sizeof(GroupsMemo) +
                            memoValues * sizeof(MemoValue) + texts +
                            kept * sizeof(EntityAttributes) + m.HandlerBytes;
  const std::size_t before = m.Bytes();
  if (after > before && after - before > HandlerMemoRoom(run)) return;
  if (m.Memos.size() >= UINT32_MAX - 1 || m.Values.size() + seen > UINT32_MAX ||
      m.Text.size() + textBytes > UINT32_MAX || m.Attributes.size() >= UINT32_MAX)
    return;
  if (m.At.empty()) m.At.assign(source.Groups.size(), 0);
  m.Memos.reserve(memos);
  m.Values.reserve(memoValues);
  m.Text.reserve(texts);
  m.Attributes.reserve(kept);
  *source.Used += m.Bytes() - before;

  GroupsMemo memo;
  memo.Fields = fields.data();
  memo.End = r.State.ReplayNext;
  memo.FirstValue = static_cast<uint32_t>(m.Values.size());
  memo.ValueCount = static_cast<uint16_t>(seen);
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i].line != 0) m.Values.push_back({static_cast<uint32_t>(i), values[i]});
  if (hasText) {
    memo.HasText = true;
    memo.TextLength = text.length;
    memo.TextAt = static_cast<uint32_t>(m.Text.size());
    m.Text.insert(m.Text.end(), text.data, text.data + text.length + 1);
  }
  memo.LayerCount = LayerCountOf(run);
  memo.IntValue = r.IntValue;
  memo.DoubleValue = r.DoubleValue;
  if (attributes) {
    memo.WithAttributes = true;
    memo.AttributesAt = static_cast<uint32_t>(m.Attributes.size());
    m.Attributes.push_back(*attributes);
  }
  m.Memos.push_back(memo);
  m.At[start] = static_cast<uint32_t>(m.Memos.size());
}

// The codes whose groups always take the full way (ReadGroup and all):
// those that end the definition (0), an entity's common groups (the modern
// reader's 30 and 38 too, which set the elevation), and the modern reader's
// application groups (102). Codes from FieldIndex::kCodes up take it too.
bool TakesFullWay(int16_t code, bool modern, bool withAttributes) {
  if (code == 0 || (modern && code == 102)) return true;
  if (!withAttributes) return false;
  if (code == 8 || code == 6 || code == 62) return true;
  return modern && (code == 60 || code == 67 || code == 30 || code == 38);
}

// A group found by PeekQuickGroup that ReadGroups needs nothing of but its
// number, or nothing at all, taken from the buffer: a group that no field
// names is passed over, a field that takes nothing of its value is marked
// seen, and the usual number of a field that takes a number, without an
// action, is read straight from the value line, with what reading the group
// would set (the field, the reader's number). False, with nothing consumed,
// for every other group.
inline bool TakeQuickGroup(Conversion& run, const QuickGroup& q, const FieldIndex::Entry& index,
                           std::span<FieldValue> values, std::size_t& requiredSeen) {
  GroupReader& r = run.reader;
  if (q.Code >= FieldIndex::kCodes) return false;
  const uint8_t kind = index.Kind[q.Code];
  if (kind == FieldIndex::kPass) {
    PassQuickGroup(r, q);
    return true;
  }
  if (kind == FieldIndex::kFullWay) return false;
  FieldValue& value = values[static_cast<std::size_t>(index.Field[q.Code])];
  // A field seen before is Error 13 unless it repeats.
  if (value.line != 0 && !(kind & FieldIndex::kRepeatedBit)) return false;
  const uint8_t take = kind & FieldIndex::kKindMask;
  if (take == FieldIndex::kPresent) {
    // Nothing of the value is taken: the field is only seen.
    PassQuickGroup(r, q);
    if (value.line == 0) requiredSeen += (kind & FieldIndex::kRequiredBit) != 0;
    value.line = r.LineCount;
    return true;
  }
  if (!q.WholeWord) return false;
  double v;
  if (!QuickDouble(q.Value, q.ValueLength, &v)) return false;
  if (take == FieldIndex::kAngle && (v < kMinAngle || v > kMaxAngle)) return false;
  PassQuickGroup(r, q);
  if (value.line == 0) requiredSeen += (kind & FieldIndex::kRequiredBit) != 0;
  value.line = r.LineCount;
  r.DoubleValue = v;
  value.number = take == FieldIndex::kLength ? v * run.drawing.UnitFactor : v;
  return true;
}

}  // namespace

const FieldIndex::Entry* FieldsByCode(FieldIndex& index, std::span<const GroupField> fields,
                                      bool modern, bool withAttributes) {
  if (fields.empty() || fields.size() > FieldIndex::kMaxFields) return nullptr;
  const uint64_t key =
      reinterpret_cast<uintptr_t>(fields.data()) ^ (modern ? 1 : 0) ^ (withAttributes ? 2 : 0);
  const std::size_t set = static_cast<std::size_t>((key >> 1) * 0x9E3779B97F4A7C15ull >> 58);
  static_assert(FieldIndex::kSets == 64);
  FieldIndex::Entry* ways = index.Entries[set];
  for (std::size_t w = 0; w < FieldIndex::kWays; ++w) {
    const FieldIndex::Entry& e = ways[w];
    if (e.Table == fields.data() && e.Size == fields.size() && e.Modern == modern &&
        e.WithAttributes == withAttributes) {
      index.Older[set] = static_cast<uint8_t>(w ^ 1);
      return &e;
    }
  }
  const std::size_t w = index.Older[set];
  FieldIndex::Entry& e = ways[w];
  index.Older[set] = static_cast<uint8_t>(w ^ 1);
  e.Table = fields.data();
  e.Size = fields.size();
  e.Modern = modern;
  e.WithAttributes = withAttributes;
  e.Required = RequiredCount(fields);
  std::memset(e.Field, -1, sizeof e.Field);
  for (std::size_t i = fields.size(); i-- > 0;) {
    const int16_t code = fields[i].code;
    if (code >= 0 && code < FieldIndex::kCodes) e.Field[code] = static_cast<int8_t>(i);
  }
  for (int16_t code = 0; code < FieldIndex::kCodes; ++code) {
    uint8_t kind = FieldIndex::kFullWay;
    if (TakesFullWay(code, modern, withAttributes)) {
      kind = FieldIndex::kFullWay;
    } else if (e.Field[code] < 0) {
      kind = FieldIndex::kPass;
    } else {
      const GroupField& f = fields[static_cast<std::size_t>(e.Field[code])];
      if (!f.then && f.need != Need::Embedded) {
        if (f.take == Take::Length) kind = FieldIndex::kLength;
        if (f.take == Take::Double) kind = FieldIndex::kDouble;
        if (f.take == Take::Angle) kind = FieldIndex::kAngle;
        if (f.take == Take::Present) kind = FieldIndex::kPresent;
      }
      if (kind != FieldIndex::kFullWay) {
        if (f.need == Need::Required) kind |= FieldIndex::kRequiredBit;
        if (f.need == Need::Repeated) kind |= FieldIndex::kRepeatedBit;
      }
    }
    e.Kind[code] = kind;
  }
  return &e;
}

int64_t HandlerMemoStart(const Conversion& run) {
  return MemoApplies(run) ? static_cast<int64_t>(run.reader.State.ReplayNext) : -1;
}

const HandlerMemo* FindHandlerMemo(const Conversion& run) {
  if (!MemoApplies(run)) return nullptr;
  const GroupsMemos& m = run.reader.State.ReplaySource->Memos;
  const auto found = m.OfHandlers.find(run.reader.State.ReplayNext);
  return found == m.OfHandlers.end() ? nullptr : &found->second;
}

bool KeepHandlerMemo(Conversion& run, uint32_t start, const void* bytes, std::size_t size) {
  DecodedGroups* source = run.reader.State.ReplaySource;
  if (!source || !source->Used) return false;
  // The entry, its bytes and what the map takes for it.
  const std::size_t cost = size + sizeof(HandlerMemo) + 64;
  if (cost > HandlerMemoRoom(run)) return false;
  if (source->Memos.OfHandlers.count(start) != 0) return false;
  HandlerMemo& memo = source->Memos.OfHandlers[start];
  memo.End = run.reader.State.ReplayNext;
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  memo.Bytes.assign(p, p + size);
  source->Memos.HandlerBytes += cost;
  *source->Used += cost;
  return true;
}

std::size_t HandlerMemoRoom(const Conversion& run) {
  const DecodedGroups* source = run.reader.State.ReplaySource;
  if (!source || !source->Used || *source->Used > source->Limit) return 0;
  return source->Limit - *source->Used;
}

void PassGroups(Conversion& run, uint32_t end) {
  GroupReader& r = run.reader;
  // Reading group i asks for a stop when its lines start at a multiple of 32.
  const uint32_t from = r.State.ReplayNext;
  if (end > from && (from % 16 == 0 || from / 16 != (end - 1) / 16) && run.hooks.StopRequested())
    ReportStop(run, "Conversion stopped");
  r.State.ReplayNext = end;
  r.LineCount = static_cast<int32_t>(2 * end);
}

void SkipToMemoEnd(Conversion& run, uint32_t end) {
  PassGroups(run, end - 1);
  ReadGroup(run);
  TakeKeyword(run);
}

[[gnu::flatten]] bool ReadGroups(Conversion& run, std::span<const GroupField> fields,
                                 std::span<FieldValue> values, GroupText& text,
                                 EntityAttributes* attributes, Error missing, void* context) {
  GroupReader& r = run.reader;
  const bool modern = run.drawing.Modern;
  const int32_t firstLine = r.LineCount - 1;
  // A definition of a decoded block that an earlier copy read is taken as
  // that copy read it.
  bool keep = MemoApplies(run);
  if (keep) {
    if (const GroupsMemo* memo = FindMemo(run, fields, attributes)) {
      ApplyMemo(run, *memo, values, text, attributes);
      return !modern || !attributes || CheckEntityDrawn(run, *attributes);
    }
    const GroupsMemos& m = r.State.ReplaySource->Memos;
    // Kept for another table, the first one stays.
    keep = !r.HandlerKeeping &&
           (r.State.ReplayNext >= m.At.size() || m.At[r.State.ReplayNext] == 0) &&
           NothingSeen(values, attributes);
  }
  const uint32_t start = r.State.ReplayNext;
  const int32_t layersBefore = keep ? LayerCountOf(run) : 0;
  bool hasText = false;
  std::size_t requiredSeen = 0;  // the Required fields read, each once
  const FieldIndex::Entry* index = FieldsByCode(run.fieldIndex, fields, modern, attributes);
  const int8_t* byCode = index ? index->Field : nullptr;
  const std::size_t required = index ? index->Required : RequiredCount(fields);
  for (;;) {
    if (r.State.Replay) {
      ReadGroup(run);
    } else {
      if (r.LineCount % 32 == 0) CheckAtLine(run);
      QuickGroup q;
      if (index && PeekQuickGroup(r, &q)) {
        if (TakeQuickGroup(run, q, *index, values, requiredSeen)) continue;
        CompleteQuickGroup(r, q);
      } else {
        ReadCheckedFileGroup(run);
      }
    }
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
    if (byCode && r.GroupCode >= 0 && r.GroupCode < FieldIndex::kCodes) {
      const int8_t at = byCode[r.GroupCode];
      if (at < 0) continue;
      i = static_cast<std::size_t>(at);
    } else {
      while (i < fields.size() && fields[i].code != r.GroupCode) ++i;
      if (i == fields.size()) continue;
    }
    const GroupField& field = fields[i];
    FieldValue& value = values[i];
    if (value.line == 0) {
      value.line = r.LineCount;
      requiredSeen += field.need == Need::Required;
    } else if (field.need == Need::Repeated) {
      value.line = r.LineCount;
    } else {
      MarkSeen(run, value.line);  // Error 13
    }
    TakeValue(run, field, value, text);
    hasText |= field.take == Take::Text || field.take == Take::Line;
    if (field.then) {
      keep = false;  // what an action does is not kept
      field.then(run, value, context);
    }
    if (field.need == Need::Embedded) {
      keep = false;
      break;
    }
  }

  // The modern reader takes an entity without a layer as one on layer "0".
  bool complete = (!attributes || attributes->LayerSeen != 0 || modern) && requiredSeen == required;
  if (!complete) ReportError(run, missing, DefinitionLines(run, firstLine));
  // A reading that added a layer is not kept: the next one finds it.
  if (keep && LayerCountOf(run) == layersBefore)
    KeepMemo(run, start, fields, values, text, hasText, attributes);
  return !modern || !attributes || CheckEntityDrawn(run, *attributes);
}

}  // namespace dz
