// Dumps of a ZRG file: every header field and every record, as text for
// people or as JSON for programs.
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "zrg/zrg_reader.h"

namespace dz {

// Prints the header and the records that could be read.
void DumpText(const ZrgFile& file, std::FILE* out);

// The same as a JSON document; the parse problems, if any, under "problems".
nlohmann::json DumpJson(const ZrgFile& file);

// Text of the file (Windows ANSI code page) as UTF-8. For the text dump,
// control characters and bytes without a character become \xNN, and " and
// \ are escaped; for JSON (raw), every byte maps to a character.
std::string AnsiToUtf8(const std::string& text, bool escape);

// A double twice: readably (%.9g) and with the digits that give it back
// exactly (%.17g), as "25.3995 [25.399500000000002]".
std::string FormatDouble(double v);

}  // namespace dz
