// ZRG files laid out byte by byte for the tests of the reader and the
// inspector, independent of the converter's writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dz::test {

using Bytes = std::vector<uint8_t>;

struct EntryValues {
  uint8_t kind;
  double x = 0.0, y = 0.0;
  std::string text = {};  // at most 15 characters
};

inline EntryValues P(double x, double y) {
  return {0x00, x, y};
}
inline EntryValues Q(double a, double b) {
  return {0x10, a, b};
}
inline EntryValues T(std::string text) {
  return {0x40, 0.0, 0.0, std::move(text)};
}

// A ZRG file written field by field at the format's offsets: the header
// of drawing "PLAN" converted on Sunday, 2 January 1994 at 9.05, then the
// records added, each on layer 1 with line style 2 and width 25.
class ZrgBuilder {
 public:
  ZrgBuilder();

  // Appends a record, the last entry flagged; returns its offset.
  std::size_t Add(uint16_t kind, uint32_t number, const std::vector<EntryValues>& entries,
                  uint32_t color = 0x0000FF);

  // The file with FileLength and ObjectCount (the highest number given) set.
  Bytes Finish();

 private:
  void PutText(std::size_t at, const char* text);

  Bytes bytes_;
  uint32_t objectCount_ = 0;
};

Bytes AsBytes(const std::string& s);

}  // namespace dz::test
