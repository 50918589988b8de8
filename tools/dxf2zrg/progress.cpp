// The progress line: its text and its drawing on the terminal.
#include "tools/dxf2zrg/progress.h"

#include <sys/ioctl.h>

namespace dz {

std::string FitLine(const std::string& text, std::size_t width) {
  std::string line;
  line.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    line += (c < 0x20 || c == 0x7F) ? '?' : ch;
  }
  // Columns are counted as characters: a UTF-8 continuation byte adds none.
  auto columns = [](const std::string& s, std::size_t end) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < end; ++i) n += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    return n;
  };
  if (width == 0) return std::string();
  // The last column stays free: a line that fills the terminal's width wraps
  // on some terminals, and a wrapped line cannot be erased in place.
  const std::size_t room = width - 1;
  if (columns(line, line.size()) <= room) return line;
  const std::size_t keep = room > 3 ? room - 3 : room;  // no room for dots: cut only
  std::size_t end = 0;
  for (std::size_t n = 0; end < line.size(); ++end) {
    const bool starts = (static_cast<unsigned char>(line[end]) & 0xC0) != 0x80;
    if (starts && n++ == keep) break;
  }
  line.resize(end);
  line += std::string("...").substr(0, room - keep);
  return line;
}

std::string FormatBatchProgress(const BatchProgress& progress, std::size_t width) {
  std::string text = "dxf2zrg: " + std::to_string(progress.done) + " of " +
                     std::to_string(progress.total) +
                     (progress.total == 1 ? " file, " : " files, ") +
                     std::to_string(progress.lines) + (progress.lines == 1 ? " line" : " lines");
  for (std::size_t i = 0; i < progress.running.size(); ++i)
    text += (i == 0 ? ": " : ", ") + progress.running[i];
  return FitLine(text, width);
}

std::size_t TerminalWidth(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void ProgressLine::Draw(const std::string& text, double now) {
  std::fprintf(out_, "\r\033[K%s", text.c_str());
  std::fflush(out_);
  last_ = now;
  drawn_ = true;
  shown_ = true;
}

void ProgressLine::Erase() {
  if (!shown_) return;
  std::fputs("\r\033[K", out_);
  std::fflush(out_);
  shown_ = false;
}

}  // namespace dz
