// Recognising binary DXF files and UTF-16, UTF-32 and UTF-8 byte order marks.
#include "core/binary_dxf.h"

namespace dz {

namespace {

// UTF-16 without a mark: at least two characters, and in every pair of the
// bytes seen one NUL and one ASCII character other than NUL, the NUL always
// on the same side (a DXF file starts with digits, blanks and line breaks).
InputKind Utf16ByPattern(std::string_view head) {
  const std::size_t pairs = (head.size() < kInputKindBytes ? head.size() : kInputKindBytes) / 2;
  if (pairs < 2) return InputKind::Text;
  bool little = true, big = true;
  for (std::size_t i = 0; i < pairs; ++i) {
    const auto a = static_cast<unsigned char>(head[2 * i]);
    const auto b = static_cast<unsigned char>(head[2 * i + 1]);
    little = little && b == 0 && a != 0 && a < 0x80;
    big = big && a == 0 && b != 0 && b < 0x80;
  }
  return little ? InputKind::Utf16Le : big ? InputKind::Utf16Be : InputKind::Text;
}

bool StartsWith(std::string_view head, std::string_view prefix) {
  return head.substr(0, prefix.size()) == prefix;
}

}  // namespace

InputSignature DetectInputKind(std::string_view head) {
  using namespace std::string_view_literals;
  if (StartsWith(head, kBinaryDxfSentinel))
    return {InputKind::BinaryDxf, kBinaryDxfSentinel.size()};
  // The UTF-32 marks first: the little-endian one begins with the UTF-16 one.
  if (StartsWith(head, "\xFF\xFE\0\0"sv)) return {InputKind::Utf32Le, 4};
  if (StartsWith(head, "\0\0\xFE\xFF"sv)) return {InputKind::Utf32Be, 4};
  if (StartsWith(head, "\xFF\xFE"sv)) return {InputKind::Utf16Le, 2};
  if (StartsWith(head, "\xFE\xFF"sv)) return {InputKind::Utf16Be, 2};
  if (StartsWith(head, "\xEF\xBB\xBF"sv)) return {InputKind::Utf8Bom, 3};
  return {Utf16ByPattern(head), 0};
}

std::string_view InputKindName(InputKind kind) {
  switch (kind) {
    case InputKind::Text:
      return "text";
    case InputKind::Utf8Bom:
      return "UTF-8 with a byte order mark";
    case InputKind::Utf16Le:
      return "UTF-16 (little-endian)";
    case InputKind::Utf16Be:
      return "UTF-16 (big-endian)";
    case InputKind::Utf32Le:
      return "UTF-32 (little-endian)";
    case InputKind::Utf32Be:
      return "UTF-32 (big-endian)";
    case InputKind::BinaryDxf:
      return "binary DXF";
  }
  return "text";
}

}  // namespace dz
