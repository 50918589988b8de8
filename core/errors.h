// The single error path of a conversion: the 23 numbered errors, the one
// function that builds their messages, and ReportError, which shows one and
// unwinds to the run's abandon step.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dz {

struct Conversion;

// The errors by the numbers the user sees.
enum class Error : uint8_t {
  Stopped = 0,  // no numbered error: a limit of the caller was reached (ReportStop)
  IllegalCommandLine = 1,
  OpeningFile = 2,
  AccessingFile = 3,
  NotAnInteger = 4,
  NotADouble = 5,
  IllegalLayerCount = 6,
  UnexpectedEnd = 7,
  LineTooLong = 8,
  SyntaxError = 9,
  IncorrectGroup = 10,
  IllegalTableName = 11,
  IllegalLayerColor = 12,
  GroupTwice = 13,
  NameTooLong = 14,
  OpeningTemporaryFile = 15,
  AccessingTemporaryFile = 16,
  IncompleteLayer = 17,
  IncompleteBlock = 18,
  IncompleteEntity = 19,
  UnknownLayer = 20,
  IllegalValue = 21,
  StringTooLong = 22,
  NestingTooDeep = 23,
};
inline constexpr int kErrorCount = 23;

// The input lines a message names: one line (first == last) or a range.
// Messages that name one line name the last; Error 9 names the first.
struct At {
  int32_t first = 0;
  int32_t last = 0;
};
inline constexpr At Line(int32_t line) {
  return {line, line};
}
inline constexpr At Lines(int32_t first, int32_t last) {
  return {first, last};
}

enum class WhichFile { Input, Output };

// Thrown by ReportError and ReportStop only, caught by the run's abandon
// step only.
struct RunAborted {
  Error error;
};

// Beeps, shows the message of error (preceded by the name of the block being
// expanded, if any) and unwinds; it closes and removes nothing. file selects
// the path that Errors 2 and 3 name.
[[noreturn]] void ReportError(Conversion& run, Error error, At where = {},
                              WhichFile file = WhichFile::Input);

// ReportError with a line that explains the message (see Hooks::ShowReason);
// an empty reason adds nothing.
[[noreturn]] void ReportErrorBecause(Conversion& run, Error error, At where, WhichFile file,
                                     const char* reason);
// ReportError for a failed file call on path: the reason is the path and
// the operating system's text for osError ("'/out/a.ZRG': No space left on
// device"), nothing when osError is 0.
[[noreturn]] void ReportFileError(Conversion& run, Error error, At where, WhichFile file,
                                  const char* path, int osError);

// Ends the run as ReportError does, with the given message instead of a
// numbered one: a limit set by the caller of the conversion was reached.
[[noreturn]] void ReportStop(Conversion& run, const char* message);

// The text of error (1 to 23) into out (at most size − 1 characters and a
// terminating zero; a longer text is cut). path is what Errors 2 and 3 name.
void FormatErrorMessage(Error error, At where, const char* path, char* out, std::size_t size);

// text into out (at most size - 1 characters and a terminating zero) with
// every control character (0x00 to 0x1F, 0x7F) written as \xHH, so that a
// name from a drawing or a directory shows as what it is and cannot steer a
// terminal; true when it all fits.
bool EscapeControls(const char* text, char* out, std::size_t size);

}  // namespace dz
