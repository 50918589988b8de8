#include "support/zrg_support.h"

#include <algorithm>
#include <cstring>

#include "zrg/bytes.h"

namespace dz::test {

ZrgBuilder::ZrgBuilder() : bytes_(796, 0) {
  PutText(0, "Marbelundique ZRG 1.00");
  PutU16(&bytes_[28], 796);
  PutText(30, "PLAN");
  PutText(158, "Marbelundique\xAE DXF-Converter");
  PutText(542, "Sunday, 2. January 1994, 9.05 Uhr");
  PutText(606, "Sunday, 2. January 1994, 9.05 Uhr");
  PutText(670, "Marbelundique\xAE DXF-Converter");
  PutF64(&bytes_[736], 1.0);
}

std::size_t ZrgBuilder::Add(uint16_t kind, uint32_t number, const std::vector<EntryValues>& entries,
                            uint32_t color) {
  const std::size_t at = bytes_.size();
  bytes_.resize(at + 90 + 18 * entries.size(), 0);
  uint8_t* r = &bytes_[at];
  PutU32(r + 12, static_cast<uint32_t>(90 + 18 * entries.size()));
  PutU16(r + 16, 90);
  PutU16(r + 60, kind);
  PutU16(r + 62, 1);
  PutU32(r + 64, number);
  PutU32(r + 68, color);
  PutU32(r + 72, color);
  PutU32(r + 76, color);
  PutU16(r + 80, kind == 6 ? 0 : 1);
  PutU16(r + 82, kind == 6 ? 2 : 0);
  PutU16(r + 86, 2);
  PutU16(r + 88, 25);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    uint8_t* e = r + 90 + 18 * i;
    e[0] = entries[i].kind;
    e[1] = i + 1 == entries.size() ? 0x80 : 0x00;
    if (entries[i].kind == 0x40) {
      std::memcpy(e + 2, entries[i].text.data(), std::min<std::size_t>(entries[i].text.size(), 15));
    } else {
      PutF64(e + 2, entries[i].x);
      PutF64(e + 10, entries[i].y);
    }
  }
  if (number > objectCount_) objectCount_ = number;
  return at;
}

Bytes ZrgBuilder::Finish() {
  PutU32(&bytes_[24], static_cast<uint32_t>(bytes_.size()));
  PutU32(&bytes_[760], objectCount_);
  return bytes_;
}

void ZrgBuilder::PutText(std::size_t at, const char* text) {
  std::memcpy(&bytes_[at], text, std::strlen(text));
}

Bytes AsBytes(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

}  // namespace dz::test
