// ZRG file writer: the 796-byte header, the records after it, and the final
// rewrite of the header with the file's length and object count.
#pragma once

#include <cstdint>
#include <ctime>

namespace dz {

struct Conversion;

void WriteHeader(Conversion& run);
// Writes the record buffer's header and its first n entries (Error 3).
void AppendRecord(Conversion& run, int n);
// Writes what is gathered to the target file (Error 3).
void FlushOutput(Conversion& run);
void RewriteHeader(Conversion& run);
// Puts the time stamp of the conversion into both date texts.
void BuildDateText(Conversion& run);

// "%s, %d. %s %d, %d.%02d Uhr" of a broken-down time.
void FormatDateText(const std::tm& t, char* out, std::size_t size);
// The conversion time: SOURCE_DATE_EPOCH (as UTC) when it is set to a valid
// number of seconds, otherwise the current local time.
std::tm ConversionTime();

}  // namespace dz
