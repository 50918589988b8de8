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
#include <vector>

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

struct DecodedGroups {
  std::vector<DecodedGroup> Groups;
  std::vector<char> Text;  // the value lines one after the other, then the slack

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
