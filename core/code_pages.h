// Code page tables of the text decoder (core/text_codec.cpp), generated into
// core/code_pages.cpp by scripts/gen_codepages.py.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace dz {

inline constexpr std::size_t kSingleBytePageCount = 10;  // ANSI_874, ANSI_1250 to ANSI_1258
inline constexpr std::size_t kDoubleBytePageCount = 5;   // ANSI_932, 936, 949, 950, 1361
inline constexpr std::size_t kWindows1252SpecialCount = 27;

// One double-byte page: the characters of the single bytes 0x80-0xFF (U+FFFD
// for lead bytes and bytes without a character), and one bit per byte value
// for the bytes that start a pair and the bytes that can end one.
struct DoubleBytePage {
  std::array<char16_t, 128> High;
  std::array<std::uint8_t, 32> Lead;
  std::array<std::uint8_t, 32> Trail;
};

struct Windows1252Special {
  char16_t CodePoint;
  std::uint8_t Byte;
};

// The characters of bytes 0x80-0xFF; U+FFFD where the page has none.
extern const std::array<std::array<char16_t, 128>, kSingleBytePageCount> kSingleBytePages;
extern const std::array<DoubleBytePage, kDoubleBytePageCount> kDoubleBytePages;
// The 27 characters that Windows-1252 has at 0x80-0x9F, sorted by code point.
extern const std::array<Windows1252Special, kWindows1252SpecialCount> kWindows1252Specials;

inline bool HasBit(const std::array<std::uint8_t, 32>& bits, std::uint8_t byte) {
  return (bits[byte >> 3] >> (byte & 7)) & 1;
}

}  // namespace dz
