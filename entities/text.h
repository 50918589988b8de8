// TEXT: the translation of DXF text strings into the drawing's character set.
#pragma once

#include <string_view>

#include "core/limits.h"

namespace dz {

struct Conversion;

struct TranslatedText {
  char Text[kMaxStringLength] = {};  // not zero-terminated
  int Length = 0;
};

// Translates a DXF text string: the German letters of the DOS character set,
// caret notation and the %% control sequences. A zero byte ends the text
// before the end of raw. False when the result would be longer than
// kMaxStringLength characters; out then holds the first kMaxStringLength.
bool TranslateText(std::string_view raw, TranslatedText& out);

}  // namespace dz
