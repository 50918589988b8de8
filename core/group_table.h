// Table-driven reading of a definition's groups. A handler states its groups
// as data, one GroupField each: the code, how the value is taken, whether it
// is required, and what is done with it at once if anything; ReadGroups does
// the rest. It reads up to and including the next code 0 group (looked up),
// and on the way refuses a repeated group (Error 13), parses and checks each
// value (Errors 4, 5, 21), applies the unit factor, and at the end refuses a
// definition that lacks a required group (the table's error: 17, 18 or 19).
// Groups that no field names are skipped unread.
//
//   constexpr GroupField kCircleFields[] = {
//       {10, Take::Length, Need::Required}, {20, Take::Length, Need::Required},
//       {40, Take::Length, Need::Required}};
//   Groups g(kCircleFields);
//   ReadEntityGroups(run, g, attributes);
//   const double radius = g.Number(40);
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "core/errors.h"
#include "core/limits.h"

namespace dz {

struct Conversion;
struct EntityAttributes;

// How a group's value is taken.
enum class Take : uint8_t {
  Length,   // a double times the unit factor (Error 5)
  Angle,    // degrees as they stand, a double from −360 to 720 (Errors 5, 21)
  Double,   // a double as it stands (Error 5)
  Int,      // a 16-bit integer (Error 4)
  Int32,    // a 32-bit integer (Error 4), such as a true colour
  Text,     // the value's first word, kept in the text slot
  Line,     // the whole value line, blanks included, kept in the text slot
  Present,  // nothing: only that the group is there counts
};

enum class Need : uint8_t {
  Optional,  // at most once
  Required,  // exactly once
  Repeated,  // any number of times, never Error 13 (the value kept is the last;
             // an action sees every one, a list of vertices, say)
  Embedded,  // starts an embedded object (101 of MTEXT and ATTRIB), whose groups
             // reuse the codes before it: ReadGroups returns with this group
             // current (GroupCode is not 0), and the caller reads or skips the rest
};

// What was read of one field.
struct FieldValue {
  double number = 0.0;
  int32_t line = 0;  // the group's value line; 0 when it was not read
  int16_t integer = 0;
  int32_t wide = 0;  // Int32
};

// Runs while the group is still the current one, after its value is taken:
// a check of the value or a change of the run's state that cannot wait for
// the end of the definition, or, for a repeated field, the place where each
// occurrence is gathered. context is the handler's own (Groups::context): a
// list of vertices being built, say.
using GroupAction = void (*)(Conversion& run, FieldValue& value, void* context);

struct GroupField {
  int16_t code;
  Take take;
  Need need = Need::Optional;
  GroupAction then = nullptr;
};

// Where the codes of the handlers' tables are, so that a group's field is
// found with one look-up instead of a search of its table, and what the
// reading needs of each code's groups (Kind): filled for a table when a run
// first reads with it, in the reader and with or without an entity's common
// groups, and kept in the conversion context. Codes from kCodes up, and
// tables longer than kMaxFields, are searched.
struct FieldIndex {
  static constexpr std::size_t kSets = 64;
  static constexpr std::size_t kWays = 2;
  static constexpr int kCodes = 128;
  static constexpr std::size_t kMaxFields = 127;
  // What a group of a code needs: its full reading; nothing (no field names
  // it); only its number, for a field that takes one without an action; or
  // only to be seen, for a field that takes nothing of it (Take::Present)
  // and has no action.
  enum Kind : uint8_t {
    kFullWay = 0,
    kPass = 1,
    kLength = 2,
    kDouble = 3,
    kAngle = 4,
    kPresent = 5,
    kKindMask = 7,
    kRequiredBit = 8,   // the field is required
    kRepeatedBit = 16,  // the field may repeat
  };
  struct Entry {
    const GroupField* Table = nullptr;
    std::size_t Size = 0;
    bool Modern = false;
    bool WithAttributes = false;
    std::size_t Required = 0;   // the table's Required fields
    int8_t Field[kCodes] = {};  // the first field of each code, -1 if none
    uint8_t Kind[kCodes] = {};
  };
  Entry Entries[kSets][kWays];
  uint8_t Older[kSets] = {};  // the way of each set to be filled next
};

// The look-up of the table's codes, for the reader given and with or
// without an entity's common groups; nullptr for an empty table or one too
// long to be indexed. A table is known by where it is: the handlers' tables
// are constants, which stay where they are for the whole run.
const FieldIndex::Entry* FieldsByCode(FieldIndex& index, std::span<const GroupField> fields,
                                      bool modern, bool withAttributes);

// The value of the table's one Text or Line field.
struct GroupText {
  char data[kValueBufferSize];
  int16_t length = 0;
  std::string_view View() const { return {data, static_cast<std::size_t>(length)}; }
};

// Reads the groups of the definition whose code 0 group has just been read
// into values (one per field, in the table's order) and text. With
// attributes, groups 8, 6 and 62 are the entity's layer, line type and colour
// (ReadCommonGroup) and the layer is required too.
//
// The modern reader also skips 102 {...} groups and extended data (1000 and
// up) wherever they stand, and with attributes reads the modern common
// groups (ReadModernCommonGroup); the result says whether the entity is
// drawn (false: not drawn, and counted so). Always true in the R12 reader.
// values start empty.
bool ReadGroups(Conversion& run, std::span<const GroupField> fields, std::span<FieldValue> values,
                GroupText& text, EntityAttributes* attributes, Error missing,
                void* context = nullptr);

constexpr std::size_t RequiredCount(std::span<const GroupField> fields) {
  std::size_t n = 0;
  for (const GroupField& f : fields) n += f.need == Need::Required;
  return n;
}

// A handler's fields and what was read of them, looked up by group code.
template <std::size_t N>
struct Groups {
  explicit Groups(const GroupField (&table)[N]) : fields(table) {}

  std::span<const GroupField, N> fields;
  std::array<FieldValue, N> values{};
  GroupText text;
  void* context = nullptr;  // passed to the fields' actions

  const FieldValue& operator[](int16_t code) const {
    for (std::size_t i = 0; i < N; ++i)
      if (fields[i].code == code) return values[i];
    std::abort();  // a code the handler's own table does not have
  }
  bool Seen(int16_t code) const { return (*this)[code].line != 0; }
  int32_t LineOf(int16_t code) const { return (*this)[code].line; }
  double Number(int16_t code) const { return (*this)[code].number; }
  double Number(int16_t code, double otherwise) const {
    return Seen(code) ? Number(code) : otherwise;
  }
  int16_t Int(int16_t code, int16_t otherwise = 0) const {
    return Seen(code) ? (*this)[code].integer : otherwise;
  }
  int32_t Int32(int16_t code, int32_t otherwise = 0) const {
    return Seen(code) ? (*this)[code].wide : otherwise;
  }
};

// The index of code in a handler's table, worked out when the handler is
// compiled: g.values[IndexOf(kLineFields, 10)] reads a field without the
// search of Groups::operator[].
template <std::size_t N>
consteval std::size_t IndexOf(const GroupField (&table)[N], int16_t code) {
  for (std::size_t i = 0; i < N; ++i)
    if (table[i].code == code) return i;
  throw "a code the table does not have";
}

// Readings of a decoded block kept for its later copies. A handler that
// reads several definitions at once (a polyline's vertices) keeps what it
// made of them, from the group it started at (HandlerMemoStart) to the code 0
// group it stopped at, and a later copy that comes to the same group takes
// it (FindHandlerMemo) and goes on after them (SkipToMemoEnd). Nothing is
// kept outside a decoded block, in the modern reader, or beyond the block
// budget.
struct HandlerMemo;
// The index of the group to be read next, if a reading starting there may be
// kept or taken: -1 otherwise.
int64_t HandlerMemoStart(const Conversion& run);
const HandlerMemo* FindHandlerMemo(const Conversion& run);
// The bytes the block budget has left for kept readings (of ReadGroups or of
// a handler).
std::size_t HandlerMemoRoom(const Conversion& run);
// Keeps size bytes for the reading that started at start and ended with the
// code 0 group just read; false when the budget has no room.
bool KeepHandlerMemo(Conversion& run, uint32_t start, const void* bytes, std::size_t size);
// The groups up to the memo's end passed over as reading them would (a stop
// asked for on the way ends the run), the code 0 group at the end read and
// looked up.
void SkipToMemoEnd(Conversion& run, uint32_t end);
// The groups up to index end passed over (not read): the reader stands where
// reading them would have left it, for the line numbers of a message; a stop
// asked for on the way ends the run.
void PassGroups(Conversion& run, uint32_t end);

// An entity's groups: the common ones into attributes, a missing group is
// Error 19. False when the entity is not drawn (paper space, a frozen or
// switched-off layer, invisible): the handler then returns at once, its
// groups read, without a record.
template <std::size_t N>
[[nodiscard]] bool ReadEntityGroups(Conversion& run, Groups<N>& g, EntityAttributes& attributes) {
  return ReadGroups(run, g.fields, g.values, g.text, &attributes, Error::IncompleteEntity,
                    g.context);
}
// The groups of another definition (a layer, a block, a vertex), with the
// error of a missing group.
template <std::size_t N>
void ReadDefinitionGroups(Conversion& run, Groups<N>& g, Error missing) {
  ReadGroups(run, g.fields, g.values, g.text, nullptr, missing, g.context);
}

}  // namespace dz
