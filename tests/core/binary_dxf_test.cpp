#include "core/binary_dxf.h"

#include <gtest/gtest.h>

#include <string>

#include "support/entities_support.h"

namespace dz::test {
namespace {

std::string Utf16(std::string_view ascii, bool little) {
  std::string s;
  for (const char c : ascii) {
    if (little)
      s += c, s += '\0';
    else
      s += '\0', s += c;
  }
  return s;
}

TEST(InputKind, FirstBytes) {
  using namespace std::string_literals;
  const std::string sentinel = "AutoCAD Binary DXF\r\n\x1a"s + '\0';
  struct Case {
    std::string head;
    InputKind kind;
    std::size_t markLength;
  };
  const Case cases[] = {
      {sentinel + "\0\0SECTION"s, InputKind::BinaryDxf, 22},
      {sentinel, InputKind::BinaryDxf, 22},
      {sentinel.substr(0, 21), InputKind::Text, 0},  // cut short: not the sentinel
      {"AutoCAD Binary DXF\n\x1a"s + '\0', InputKind::Text, 0},
      {"  0\r\nSECTION\r\n", InputKind::Text, 0},
      {"", InputKind::Text, 0},
      {"0", InputKind::Text, 0},
      {"\xEF\xBB\xBF  0\r\nSECTION", InputKind::Utf8Bom, 3},
      {"\xFF\xFE" + Utf16("  0\r\n", true), InputKind::Utf16Le, 2},
      {"\xFE\xFF" + Utf16("  0\r\n", false), InputKind::Utf16Be, 2},
      {"\xFF\xFE\0\0 \0\0\0"s, InputKind::Utf32Le, 4},
      {"\0\0\xFE\xFF\0\0\0 "s, InputKind::Utf32Be, 4},
      {Utf16("  0\r\nSECTION\r\n  2\r\nHEADER\r\n", true), InputKind::Utf16Le, 0},
      {Utf16("  0\r\nSECTION\r\n  2\r\nHEADER\r\n", false), InputKind::Utf16Be, 0},
      {Utf16("0", true), InputKind::Text, 0},  // one character proves nothing
      {"0\n\0\0"s, InputKind::Text, 0},
      {"0\0\n\0\xE9\0"s, InputKind::Text, 0},  // a byte of 8-bit text among NULs
      // Only the first kInputKindBytes count: NUL-patterned, then anything.
      {Utf16(std::string(kInputKindBytes / 2, '0'), true) + "xy", InputKind::Utf16Le, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.head));
    const InputSignature s = DetectInputKind(c.head);
    EXPECT_EQ(s.Kind, c.kind);
    EXPECT_EQ(s.MarkLength, c.markLength);
  }
  EXPECT_EQ(InputKindName(InputKind::BinaryDxf), "binary DXF");
  EXPECT_EQ(InputKindName(InputKind::Utf16Le), "UTF-16 (little-endian)");
}

}  // namespace
}  // namespace dz::test
