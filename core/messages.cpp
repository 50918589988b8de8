// The 23 error messages and the one function that builds each of them.
#include <cstdio>
#include <cstring>

#include "core/conversion.h"
#include "core/report_error.h"

namespace dz {
namespace {

// What fills the message's %s or %ld fields.
enum class Args { None, Path, Line, CodeLine, CodeAndLine, StartAndCode, StartAndBeforeCode, LineAppended };

struct ErrorMessage {
  const char* text;
  Args args;
};

const ErrorMessage ErrorMessages[23] = {
    {"Error 1:\nIllegal command line\nparameters or filename", Args::None},
    {"Error 2:\nError opening file\n\"%s\"", Args::Path},
    {"Error 3:\nError accessing file\n\"%s\"", Args::Path},
    {"Error 4:\nNot an integer value\nin line %ld", Args::Line},
    {"Error 5:\nNot a double value\nin line %ld", Args::Line},
    {"Error 6:\nIllegal number of layers\nin line %ld", Args::Line},
    {"Error 7:\nUnexpected end of input file", Args::None},
    {"Error 8:\nLine %ld of input file\nis too long", Args::Line},
    {"Error 9:\nSyntax error in line\n%ld of input file", Args::CodeLine},
    {"Error 10:\nIncorrect group\nin lines %ld-%ld", Args::CodeAndLine},
    {"Error 11:\nIllegal table name\nin line %ld", Args::Line},
    {"Error 12:\nIllegal layer color\nin line %ld", Args::Line},
    {"Error 13:\nGroup appears twice\nat lines %ld and %ld", Args::StartAndCode},
    {"Error 14:\nName too long in line %ld", Args::Line},
    {"Error 15:\nError opening temporary file ", Args::LineAppended},
    {"Error 16:\nError accessing temporary file ", Args::None},
    {"Error 17:\nIncomplete layer definition\nin lines %ld-%ld", Args::StartAndBeforeCode},
    {"Error 18:\nIncomplete block definition\nin lines %ld-%ld", Args::StartAndBeforeCode},
    {"Error 19:\nIncomplete entity definition\nin lines %ld-%ld", Args::StartAndBeforeCode},
    {"Error 20:\nUnknown layer name\nin line %ld", Args::Line},
    {"Error 21:\nIllegal value in line %ld", Args::Line},
    {"Error 22:\nString longer than 240 characters\nin line %ld", Args::Line},
    {"Error 23:\nBlock nesting depth too great\nin line %ld", Args::Line},
};

}  // namespace

void FormatErrorMessage(const Conversion& run, int number, WhichFile file, char* out, std::size_t size) {
  if (size == 0) return;
  out[0] = '\0';
  if (number < 1 || number > 23) return;
  const ErrorMessage& m = ErrorMessages[number - 1];
  const long line = run.reader.LineCount;
  const long start = run.reader.StartLine;
  switch (m.args) {
    case Args::None:
      std::snprintf(out, size, "%s", m.text);
      break;
    case Args::Path:
      std::snprintf(out, size, m.text,
                    file == WhichFile::Output ? run.paths.OutputPath : run.paths.InputPath);
      break;
    case Args::Line:
      // Error 8 names the line being read, one past the last one consumed.
      std::snprintf(out, size, m.text, number == 8 ? line + 1 : line);
      break;
    case Args::CodeLine:
      std::snprintf(out, size, m.text, line - 1);
      break;
    case Args::CodeAndLine:
      std::snprintf(out, size, m.text, line - 1, line);
      break;
    case Args::StartAndCode:
      std::snprintf(out, size, m.text, start - 1, line - 1);
      break;
    case Args::StartAndBeforeCode:
      std::snprintf(out, size, m.text, start, line - 2);
      break;
    case Args::LineAppended: {
      char appended[kTextBufferSize];
      std::snprintf(appended, sizeof appended, "%ld\n", line);
      std::snprintf(out, size, "%s%s", m.text, appended);
      break;
    }
  }
}

}  // namespace dz
