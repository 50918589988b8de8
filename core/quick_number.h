// The usual fixed-point number of a DXF value, such as -12.500000, read
// eight bytes at a time. For the group reader and the table-driven reading
// of groups, which takes a value's number without a call.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/limits.h"

namespace dz {
namespace quick_number {

// 1e0 to 1e22, the powers of ten that are exact doubles.
inline constexpr double kPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// 10^0 to 10^7.
inline constexpr uint64_t kIntegerPowersOfTen[8] = {1,     10,     100,     1000,
                                                    10000, 100000, 1000000, 10000000};

// The eight bytes at p less '0' each: a digit becomes its value.
inline uint64_t DigitBytes(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word ^ 0x3030303030303030ull;
}

// The high bit of each byte of DigitBytes that is no digit. A byte is a
// digit when its value less '0' is below 10; the additions cannot carry from
// one byte into the next, so every byte is told apart exactly.
inline uint64_t NonDigits(uint64_t digits) {
  return (((digits & 0x7F7F7F7F7F7F7F7Full) + 0x7676767676767676ull) | digits) &
         0x8080808080808080ull;
}

// The value of the first n (0 to 8) digits of DigitBytes (first byte lowest).
inline uint64_t DigitsValue(uint64_t digits, int n) {
  if (n == 0) return 0;
  // The digits move to the top; the bytes below become leading zeros.
  uint64_t v = (digits << (8 * (8 - n))) & 0x0F0F0F0F0F0F0F0Full;
  v = (v * 2561) >> 8;
  v = ((v & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
  return ((v & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
}

}  // namespace quick_number

// The value s of len characters as the usual fixed-point number: a sign, up
// to seven digits, a point and up to seven decimals, and nothing after them.
// The bytes are read eight at a time, up to 17 bytes from s, which the line
// buffers and the decoded texts leave room for. The result is the full
// conversion's: the digits and the power of ten are exact doubles, so one
// division rounds the same. False for everything else.
inline bool QuickDouble(const char* s, std::size_t len, double* value) {
  using namespace quick_number;
  static_assert(kLineBufferSize >= 17, "the reads reach 17 bytes into the value");
  if (std::endian::native != std::endian::little || len == 0 || len > 16) return false;
  const bool negative = s[0] == '-';
  std::size_t i = negative || s[0] == '+' ? 1 : 0;
  const uint64_t whole = DigitBytes(s + i);
  const uint64_t notWhole = NonDigits(whole);
  const int wholeDigits = notWhole ? std::countr_zero(notWhole) >> 3 : 8;
  if (wholeDigits == 8) return false;
  i += static_cast<std::size_t>(wholeDigits);
  int decimals = 0;
  uint64_t m;
  if (i == len) {
    m = DigitsValue(whole, wholeDigits);
  } else {
    if (s[i] != '.' || len - i > 8) return false;
    decimals = static_cast<int>(len - i - 1);
    const uint64_t fraction = DigitBytes(s + i + 1);
    // Every byte up to the end is a decimal.
    if (NonDigits(fraction) & ((uint64_t{1} << (8 * decimals)) - 1)) return false;
    const int digits = wholeDigits + decimals;
    if (digits <= 8) {
      // The usual number has eight digits or fewer: they are joined, without
      // the point, and read at once.
      const uint64_t wholeBytes = whole & ((uint64_t{1} << (8 * wholeDigits)) - 1);
      m = DigitsValue(wholeBytes | fraction << (8 * wholeDigits), digits);
    } else {
      m = DigitsValue(whole, wholeDigits) * kIntegerPowersOfTen[decimals] +
          DigitsValue(fraction, decimals);
    }
  }
  if (wholeDigits + decimals == 0) return false;
  // At most 14 digits: the conversion from a signed integer is exact too.
  const double v = static_cast<double>(static_cast<int64_t>(m)) / kPowersOfTen[decimals];
  *value = negative ? -v : v;
  return true;
}

}  // namespace dz
