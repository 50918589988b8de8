// ZRG object records.
#include "zrg/records.h"

#include <cstring>

#include "zrg/bytes.h"

namespace dz {

void AddText(RecordBuffer& record, const char* text, std::size_t length) {
  RecordEntry& e = NextEntry(record, EntryText);
  std::memset(e.Payload, 0, sizeof e.Payload);
  if (length > kEntryTextLength) length = kEntryTextLength;
  if (length > 0) std::memcpy(e.Payload, text, length);
}

}  // namespace dz
