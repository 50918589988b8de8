// Groups decoded once and read again.
#include "core/decoded_groups.h"

#include "core/group_reader.h"
#include "core/limits.h"

namespace dz {

static_assert(kKeywordCount <= 127, "a keyword's index fits a decoded group's byte");
static_assert(kValueBufferSize <= 65535, "a value line's length fits a decoded group's field");

void DecodedGroups::Append(int16_t code, const char* line, std::size_t length, int16_t keyword) {
  const WordSpan word = FirstWord(line, length);
  DecodedGroup g;
  g.Text = static_cast<uint32_t>(Text.size());
  g.Code = code;
  g.LineLength = static_cast<uint16_t>(length);
  g.WordStart = static_cast<uint16_t>(word.start);
  g.WordLength = static_cast<uint16_t>(word.length);
  g.Keyword = static_cast<int8_t>(keyword);
  Groups.push_back(g);
  Text.insert(Text.end(), line, line + length);
}

void DecodedGroups::Finish() {
  Text.insert(Text.end(), kDecodedTextSlack, '\0');
}

}  // namespace dz
