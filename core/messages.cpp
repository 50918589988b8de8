// The 23 error messages and the one function that builds each of them.
#include <cstdio>

#include "core/errors.h"
#include "core/limits.h"

namespace dz {
namespace {

// What the message shows between its head and its tail.
enum class Show { Nothing, Path, FirstLine, LastLine, Range };

struct ErrorMessage {
  const char* head;
  Show show;
  const char* tail;     // after the path or the (last) line
  const char* between;  // between the two lines of a range
};

const ErrorMessage kErrorMessages[kErrorCount] = {
    {"Error 1:\nIllegal command line\nparameters or filename", Show::Nothing, "", ""},
    {"Error 2:\nError opening file\n\"", Show::Path, "\"", ""},
    {"Error 3:\nError accessing file\n\"", Show::Path, "\"", ""},
    {"Error 4:\nNot an integer value\nin line ", Show::LastLine, "", ""},
    {"Error 5:\nNot a double value\nin line ", Show::LastLine, "", ""},
    {"Error 6:\nIllegal number of layers\nin line ", Show::LastLine, "", ""},
    {"Error 7:\nUnexpected end of input file", Show::Nothing, "", ""},
    {"Error 8:\nLine ", Show::LastLine, " of input file\nis too long", ""},
    {"Error 9:\nSyntax error in line\n", Show::FirstLine, " of input file", ""},
    {"Error 10:\nIncorrect group\nin lines ", Show::Range, "", "-"},
    {"Error 11:\nIllegal table name\nin line ", Show::LastLine, "", ""},
    {"Error 12:\nIllegal layer color\nin line ", Show::LastLine, "", ""},
    {"Error 13:\nGroup appears twice\nat lines ", Show::Range, "", " and "},
    {"Error 14:\nName too long in line ", Show::LastLine, "", ""},
    {"Error 15:\nError opening temporary file ", Show::LastLine, "\n", ""},
    {"Error 16:\nError accessing temporary file ", Show::Nothing, "", ""},
    {"Error 17:\nIncomplete layer definition\nin lines ", Show::Range, "", "-"},
    {"Error 18:\nIncomplete block definition\nin lines ", Show::Range, "", "-"},
    {"Error 19:\nIncomplete entity definition\nin lines ", Show::Range, "", "-"},
    {"Error 20:\nUnknown layer name\nin line ", Show::LastLine, "", ""},
    {"Error 21:\nIllegal value in line ", Show::LastLine, "", ""},
    {"Error 22:\nString longer than 240 characters\nin line ", Show::LastLine, "", ""},
    {"Error 23:\nBlock nesting depth too great\nin line ", Show::LastLine, "", ""},
};

}  // namespace

void FormatErrorMessage(Error error, At where, const char* path, char* out, std::size_t size) {
  if (size == 0) return;
  out[0] = '\0';
  const int number = static_cast<int>(error);
  if (number < 1 || number > kErrorCount) return;
  const ErrorMessage& m = kErrorMessages[number - 1];
  const long first = where.first;
  const long last = where.last;
  // A text longer than out is cut: a message has at most size − 1 characters.
  switch (m.show) {
    case Show::Nothing:
      std::snprintf(out, size, "%s", m.head);
      break;
    case Show::Path: {
      char shown[kTextBufferSize * 4];
      EscapeControls(path ? path : "", shown, sizeof shown);
      std::snprintf(out, size, "%s%s%s", m.head, shown, m.tail);
      break;
    }
    case Show::FirstLine:
      std::snprintf(out, size, "%s%ld%s", m.head, first, m.tail);
      break;
    case Show::LastLine:
      std::snprintf(out, size, "%s%ld%s", m.head, last, m.tail);
      break;
    case Show::Range:
      std::snprintf(out, size, "%s%ld%s%ld%s", m.head, first, m.between, last, m.tail);
      break;
  }
}

bool EscapeControls(const char* text, char* out, std::size_t size) {
  if (size == 0) return false;
  std::size_t n = 0;
  for (const char* p = text; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    const bool control = c < 0x20 || c == 0x7F;
    const std::size_t need = control ? 4 : 1;
    if (n + need >= size) {
      out[n] = '\0';
      return false;
    }
    if (control) {
      std::snprintf(out + n, 5, "\\x%02X", c);
    } else {
      out[n] = static_cast<char>(c);
    }
    n += need;
  }
  out[n] = '\0';
  return true;
}

}  // namespace dz
