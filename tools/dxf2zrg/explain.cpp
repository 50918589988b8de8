// The command line's own lines after a message.
#include "tools/dxf2zrg/explain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "core/binary_dxf.h"
#include "core/errors.h"

namespace dz {
namespace {

// The numbered errors about what the drawing holds (not about files, not a
// stop at a limit), which an input of another kind explains.
bool IsContentError(const std::string& message) {
  if (message.rfind("Error ", 0) != 0) return false;
  const int n = std::atoi(message.c_str() + 6);
  return n >= 4 && n <= 23 && n != 15 && n != 16;
}

}  // namespace

std::string Escaped(const std::string& text) {
  std::string out(text.size() * 4 + 1, '\0');
  EscapeControls(text.c_str(), out.data(), out.size());
  out.resize(out.find('\0'));
  return out;
}

std::string InputKindReason(const std::string& path) {
  // Only a regular file is looked at: a pipe's bytes are gone once read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat st;
  char head[kInputKindBytes];
  ssize_t n = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::read(fd, head, sizeof head);
  ::close(fd);
  if (n <= 0) return {};
  const InputKind kind = DetectInputKind({head, static_cast<std::size_t>(n)}).Kind;
  switch (kind) {
    case InputKind::Text:
      return {};
    case InputKind::BinaryDxf:
      return "this is a binary DXF file";
    case InputKind::Utf8Bom:
      return "the file starts with a UTF-8 byte order mark";
    default:
      return "the file is " + std::string(InputKindName(kind)) + " text";
  }
}

void ExplainFailure(const std::vector<std::string>& messages, std::vector<std::string>& reasons,
                    const std::string& source) {
  if (messages.empty() || reasons.size() != messages.size()) return;
  if (!IsContentError(messages.back()) || !reasons.back().empty()) return;
  reasons.back() = InputKindReason(source);
}

std::string MessagesWithReasons(const std::vector<std::string>& messages,
                                const std::vector<std::string>& reasons) {
  std::string text;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    text += messages[i];
    if (i < reasons.size() && !reasons[i].empty()) {
      // Error 15 ends with a line break of its own.
      if (messages[i].empty() || messages[i].back() != '\n') text += '\n';
      text += kLinePrefix;
      text += reasons[i];
    }
    text += '\n';
  }
  return text;
}

}  // namespace dz
