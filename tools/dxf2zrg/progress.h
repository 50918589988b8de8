// The progress line of the command line on a terminal: one line on standard
// error, redrawn in place at most a few times a second and erased before
// anything else is printed, so that it never mixes with the list of files or
// with a message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace dz {

// What a directory conversion with several workers has done so far.
struct BatchProgress {
  std::size_t done = 0;              // files finished, converted or failed
  std::size_t total = 0;             // files of the batch
  int64_t lines = 0;                 // lines read: the finished files' and those in progress
  std::vector<std::string> running;  // names of the files being converted
};

// "dxf2zrg: 3 of 64 files, 120544 lines: D03.DXF, D04.DXF", cut to fit into
// width columns without wrapping.
std::string FormatBatchProgress(const BatchProgress& progress, std::size_t width);

// text made fit for one terminal line of width columns: control characters
// (a line feed in a file name, say) become '?', and a longer text is cut,
// never inside a UTF-8 character, and ends in "...".
std::string FitLine(const std::string& text, std::size_t width);

// The columns of the terminal on fd, 80 when it does not say.
std::size_t TerminalWidth(int fd);

class ProgressLine {
 public:
  // Draws on out at most once every interval seconds.
  ProgressLine(std::FILE* out, double interval) : out_(out), interval_(interval) {}

  // Whether a drawing at time now (seconds, any fixed origin) is allowed.
  bool Due(double now) const { return !drawn_ || now >= last_ + interval_; }
  double NextDue() const { return drawn_ ? last_ + interval_ : 0.0; }

  // Replaces the line on the terminal by text.
  void Draw(const std::string& text, double now);
  // Removes the line, if it is shown; the cursor is then at the line's start.
  void Erase();
  bool Shown() const { return shown_; }

 private:
  std::FILE* out_;
  double interval_;
  double last_ = 0;
  bool drawn_ = false;  // drawn at least once: last_ is valid
  bool shown_ = false;  // on the terminal now
};

}  // namespace dz
