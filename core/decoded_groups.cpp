// Groups decoded once and read again.
#include "core/decoded_groups.h"

#include "core/group_reader.h"

namespace dz {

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
