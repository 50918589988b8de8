// What kind of file the first bytes of an input show, so that the command
// line can explain why a file that is not plain 8-bit or UTF-8 text does not
// convert: a binary DXF file (its 22-byte sentinel), UTF-16 or UTF-32 text (a
// byte order mark, or for UTF-16 without one the NUL byte beside every ASCII
// character), or UTF-8 text with a byte order mark (which a reader skips).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dz {

// The 22 bytes every binary DXF file starts with: a title, CR LF, Ctrl-Z, NUL.
inline constexpr std::string_view kBinaryDxfSentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};
// Bytes worth passing to DetectInputKind: the sentinel, or enough characters
// to see the NUL pattern of UTF-16.
inline constexpr std::size_t kInputKindBytes = 64;

enum class InputKind : std::uint8_t {
  Text,     // anything else: 8-bit or UTF-8 text, or an empty file
  Utf8Bom,  // UTF-8 text that starts with a byte order mark
  Utf16Le,
  Utf16Be,
  Utf32Le,  // only with a byte order mark
  Utf32Be,
  BinaryDxf,
};

struct InputSignature {
  InputKind Kind = InputKind::Text;
  std::size_t MarkLength = 0;  // bytes of the byte order mark or sentinel
};

// From the first bytes of a file (fewer if the file is shorter).
InputSignature DetectInputKind(std::string_view head);

// A short name for messages: "binary DXF", "UTF-16 (little-endian)", ...
std::string_view InputKindName(InputKind kind);

}  // namespace dz
