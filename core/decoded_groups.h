// Groups decoded once and read again: the form in which a block is kept in
// memory, so that each copy of it is read without reading or taking apart a
// single line. A decoded group holds what ReadGroup delivers (the code, the
// value line, the value's first word and the keyword it is); what ParseDouble
// and ParseInt make of the value, a fault included, is worked out the first
// time one of them asks and kept for every later reading. Line numbers are
// not stored: the group at index i stands at lines 2i + 1 and 2i + 2, as it
// does in the block file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/group_table.h"
#include "core/layers.h"

namespace dz {

struct DecodedGroup {
  double Number = 0.0;  // the value as ParseDouble takes it, once NumberKnown
  uint32_t Text = 0;    // where the value line starts in DecodedGroups::Text
  int16_t Code = 0;
  uint16_t LineLength = 0;  // characters of the value line
  uint16_t WordStart = 0;   // where the value's first word starts in the line
  uint16_t WordLength = 0;
  int16_t Integer = 0;  // the value as ParseInt takes it, once IntegerKnown
  int8_t Keyword = -1;  // what LookupKeyword finds for the value
  uint8_t Parsed = 0;   // the kParsed... bits
};
static_assert(sizeof(DecodedGroup) == 24, "a decoded group is kept small");

inline constexpr uint8_t kParsedNumberKnown = 1;
inline constexpr uint8_t kParsedNumberValid = 2;
inline constexpr uint8_t kParsedIntegerKnown = 4;
inline constexpr uint8_t kParsedIntegerValid = 8;

// Room after the last value line: the reader copies short lines in pieces of
// a fixed size that may reach past a line's end.
inline constexpr std::size_t kDecodedTextSlack = 32;

// What ReadGroups made of one definition of a decoded block, so that the
// next copy takes it without reading the definition's groups again: the
// table it was read with, the fields it set, the entity's common groups (its
// attributes as they stood at the end), the text and where the definition
// ended. Only a reading that no field action saw, that found no fault, that
// added no layer and that started with nothing seen is kept; it is the same
// for every copy, since a copy reads the same groups from the same lines.
struct GroupsMemo {
  const GroupField* Fields = nullptr;  // the table, told apart by its address
  uint32_t End = 0;                    // the index after the code 0 group that ended it
  uint32_t FirstValue = 0;             // its fields in GroupsMemos::Values
  uint16_t ValueCount = 0;
  bool WithAttributes = false;
  bool HasText = false;
  int16_t TextLength = 0;
  uint32_t TextAt = 0;     // in GroupsMemos::Text
  // The layers known when it was read (see LayersStillHold).
  int32_t LayerCount = 0;
  int16_t IntValue = 0;    // what the reader held after the definition
  double DoubleValue = 0.0;
  uint32_t AttributesAt = 0;  // in GroupsMemos::Attributes, WithAttributes
};

// One field a kept reading set: its index in the table and its value.
struct MemoValue {
  uint32_t Field = 0;
  FieldValue Value;
};

// What a handler kept of the groups from one index on, up to End (the index
// after the code 0 group it stopped at), in a form of its own: the vertices
// of a polyline, say.
struct HandlerMemo {
  uint32_t End = 0;
  std::vector<unsigned char> Bytes;
};

struct GroupsMemos {
  // Per group index, 1 + the index in Memos of the reading that starts
  // there; 0 for none. Sized on the first reading kept.
  std::vector<uint32_t> At;
  std::vector<GroupsMemo> Memos;
  std::vector<MemoValue> Values;
  std::vector<char> Text;  // texts, each with its terminator
  std::vector<EntityAttributes> Attributes;
  std::unordered_map<uint32_t, HandlerMemo> OfHandlers;  // by the index they start at
  std::size_t HandlerBytes = 0;
  std::size_t Bytes() const {
    return At.capacity() * sizeof(uint32_t) + Memos.capacity() * sizeof(GroupsMemo) +
           Values.capacity() * sizeof(MemoValue) + Text.capacity() +
           Attributes.capacity() * sizeof(EntityAttributes) + HandlerBytes;
  }
};

struct DecodedGroups {
  std::vector<DecodedGroup> Groups;
  std::vector<char> Text;  // the value lines one after the other, then the slack
  // The readings kept for later copies, and the budget they take from: the
  // bytes the run's decoded blocks take (Used) may grow up to Limit. No
  // reading is kept without a budget.
  GroupsMemos Memos;
  std::size_t* Used = nullptr;
  std::size_t Limit = 0;

  void Clear() {
    Groups.clear();
    Text.clear();
  }
  // Appends a group whose value line is line (length characters) and whose
  // value is the keyword of the keyword table at index keyword (-1: none).
  void Append(int16_t code, const char* line, std::size_t length, int16_t keyword);
  // Adds the slack after the last line; no group is appended after it.
  void Finish();
  // Bytes the groups and texts take as allocated.
  std::size_t Bytes() const { return Groups.capacity() * sizeof(DecodedGroup) + Text.capacity(); }
};

}  // namespace dz
