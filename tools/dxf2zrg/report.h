// The per-drawing report of the command line (--report, --report-append):
// what became of each drawing, as JSON, for batch engines and for people
// who convert archives. docs/batch.md describes the fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dz {

enum class DrawingStatus { Converted, Failed, Interrupted };

struct LineRange {
  int64_t first = 0, last = 0;
};

// Why a drawing (or, in a reader that can skip them, one entity) was not
// converted: the numbered error if there is one, the message text as the
// user saw it (lines joined by '\n'), and the input lines it names.
struct Fault {
  std::optional<int> error;
  std::string message;
  std::optional<LineRange> lines;
  std::string entity;                // a skipped entity's type
  std::optional<std::string> block;  // the block it was in
};

// What happened to the entities of one type. Skipped entities are counted
// by the reason they were skipped for ("unsupported", "fault", ...).
struct EntityCounts {
  uint64_t converted = 0;
  uint64_t approximated = 0;
  uint64_t notDrawn = 0;
  std::map<std::string, uint64_t> skipped;
};

struct DrawingReport {
  std::string source, target;
  DrawingStatus status = DrawingStatus::Failed;
  int exitCode = 1;                          // what converting this drawing alone exits with
  std::optional<Fault> failure;              // set unless converted
  std::optional<uint64_t> records, objects;  // written, or counted until the run stopped
  std::optional<uint64_t> inputBytes;        // regular files only
  std::optional<int64_t> inputLines;         // read, up to where the run stopped
  double elapsedSeconds = 0;
  std::string mode = "r12";
  std::optional<std::string> acadVer;  // the HEADER's $ACADVER, where the drawing has one

  // Filled by readers that know them; left out of the JSON while unset or empty.
  std::optional<std::string> encoding, units;
  std::map<std::string, EntityCounts> entities;  // by entity type
  std::map<std::string, uint64_t> notDrawn;      // by reason ("paper space", ...)
  std::optional<double> unitFactor;
  std::optional<uint64_t> replacedCharacters;
  std::optional<uint64_t> truncatedValues;
  std::optional<uint64_t> unfilledPatterns;  // pattern hatches drawn as their boundary only
  std::optional<uint64_t> skippedFaultCount;
  std::vector<Fault> skippedFaults;

  std::string host;  // filled by the ReportSink
};

const char* StatusName(DrawingStatus status);

// The report of a run that failed, from the messages it showed: the
// numbered error ("Error 19:" …) and the input lines its text names.
Fault FaultFromMessages(const std::vector<std::string>& messages);

// Cheap facts about a drawing read before converting it: its size and its
// $ACADVER (from the first 64 KiB, only when HEADER comes first). Pipes and
// other files that are not regular are left alone: reading them would take
// their data from the conversion.
struct DrawingFacts {
  std::optional<uint64_t> bytes;
  std::optional<std::string> acadVer;
};
DrawingFacts PeekDrawing(const std::string& path);

// The report of one conversion run, from what it counted and showed.
struct RunCounts {
  uint64_t records = 0, objects = 0;
  int64_t lines = 0;
};
DrawingReport ReportOfRun(const std::string& source, const std::string& target, bool ok,
                          const std::vector<std::string>& messages, const RunCounts& counts,
                          const DrawingFacts& facts, double elapsedSeconds);
// The report of a drawing that the command line did not hand to a run, and why.
DrawingReport ReportOfRefusal(const std::string& source, const std::string& target,
                              const std::string& why, const DrawingFacts& facts);

// One JSON object; pretty: indented over several lines, else on one line.
std::string ReportJson(const DrawingReport& report, bool pretty);

// Appends line (which ends with '\n') to fd with a single write(2) under an
// exclusive flock, so that lines of processes writing the same file at the
// same time never interleave, whatever their length. fd must come from an
// open() of its own in each process (flock locks belong to the open file).
bool AppendLocked(int fd, const std::string& line);

// The report files of one run. Drawings are reported as they finish, from
// any thread; an interrupt reports those in progress as interrupted.
class ReportSink {
 public:
  ReportSink() = default;
  ReportSink(const ReportSink&) = delete;
  ReportSink& operator=(const ReportSink&) = delete;

  // documentPath (--report): one JSON object for a single drawing, an array
  // for a batch; linesPath (--report-append): JSON lines, appended. Empty:
  // not wanted; "-": standard output. False with error set when a file
  // cannot be opened.
  bool Open(const std::string& documentPath, const std::string& linesPath, bool batch,
            std::string& error);
  bool Active() const { return documentFd_ >= 0 || linesFd_ >= 0; }

  void Started(std::size_t index, const std::string& source, const std::string& target);
  void Finished(std::size_t index, DrawingReport report);
  // From the signal watch, after the files in progress are removed: the
  // drawings in progress are reported as interrupted, the document is
  // closed, and nothing is reported after it.
  void Interrupted(int signal);
  // Ends the document; false with error set when a report could not be written.
  bool Close(std::string& error);

 private:
  struct Running {
    std::string source, target;
    double started = 0;
  };
  void Write(const DrawingReport& report);  // mutex_ held
  void Fail(const std::string& what);       // mutex_ held

  std::mutex mutex_;
  int documentFd_ = -1, linesFd_ = -1;
  std::string documentPath_, linesPath_;
  bool batch_ = false, interrupted_ = false, closed_ = false;
  std::size_t written_ = 0;
  std::map<std::size_t, Running> running_;
  std::string host_;
  std::string error_;
};

}  // namespace dz
