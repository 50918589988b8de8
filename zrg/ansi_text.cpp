// Texts of ZRG files (Windows ANSI code page) as UTF-8.
#include "zrg/ansi_text.h"

#include <cstdint>
#include <cstdio>

namespace dz {
namespace {

// Characters of the bytes 0x80-0x9F in the Windows ANSI code page; 0 where
// the code page has none.
constexpr uint16_t kAnsi80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void PutUtf8(std::string& out, unsigned c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string AnsiToUtf8(const std::string& text, bool escape) {
  std::string out;
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    unsigned c = b;
    if (b >= 0x80 && b < 0xA0) c = kAnsi80[b - 0x80] ? kAnsi80[b - 0x80] : (escape ? 0 : b);
    const bool control = b < 0x20 || b == 0x7F || c == 0;
    if (escape && control) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    } else if (escape && (b == '"' || b == '\\')) {
      out += '\\';
      out += static_cast<char>(b);
    } else {
      PutUtf8(out, c);
    }
  }
  return out;
}

}  // namespace dz
