// Dumps of a ZRG file: every header field and every record, as text for
// people or as JSON for programs.
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "zrg/ansi_text.h"
#include "zrg/zrg_reader.h"
#include "zrg/zrg_stream.h"

namespace dz {

// The text dump: the header of the stream (after ReadHeader) with the
// number of records, then each record as it is read.
void DumpHeaderText(const ZrgStream& stream, std::size_t records, std::FILE* out);
void DumpRecordText(const ZrgRecord& record, std::size_t index, std::FILE* out);

// The JSON dump's pieces. Numbers that are not finite become the strings
// "NaN", "Infinity" and "-Infinity", so that they stay apart.
nlohmann::json JsonNumber(double v);
nlohmann::json HeaderJson(const ZrgHeader& header);
nlohmann::json RecordJson(const ZrgRecord& record, std::size_t index);
// value as JSON with two spaces per level, every line indented by indent.
void PrintJsonIndented(const nlohmann::json& value, int indent, std::FILE* out);

// A double twice: readably (%.9g) and with the digits that give it back
// exactly (%.17g), as "25.3995 [25.399500000000002]".
std::string FormatDouble(double v);

}  // namespace dz
