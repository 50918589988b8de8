// Texts of ZRG files, in the Windows ANSI code page, as UTF-8.
#pragma once

#include <string>

namespace dz {

// Text of the file (Windows ANSI code page) as UTF-8. For the text dump,
// control characters and bytes without a character become \xNN, and " and
// \ are escaped; for JSON (raw), every byte maps to a character.
std::string AnsiToUtf8(const std::string& text, bool escape);

}  // namespace dz
