// The single error path of a conversion: one numbered message, the run's
// files closed and removed, and an unwind to ConvertFile.
#pragma once

#include <cstddef>

namespace dz {

struct Conversion;

enum class WhichFile { Input, Output };

// Thrown by ReportError only, caught by ConvertFile only.
struct RunAborted {
  int number;
};

// Errors 1 to 23 as the user sees them; file selects the path that Errors 2
// and 3 name. Never returns.
[[noreturn]] void ReportError(Conversion& run, int number, WhichFile file = WhichFile::Input);

// Ends the run as ReportError does, with the given message instead of a
// numbered one: a limit set by the caller of the conversion was reached.
[[noreturn]] void ReportStop(Conversion& run, const char* message);

// Builds the text of error number (1 to 23) for the run's current state into
// out (at most size − 1 characters and a terminating zero).
void FormatErrorMessage(const Conversion& run, int number, WhichFile file, char* out, std::size_t size);

}  // namespace dz
