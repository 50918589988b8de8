// The per-drawing report: facts gathered around a conversion, their JSON,
// and the report files that parallel writers share.
#include "tools/dxf2zrg/report.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

namespace dz {
namespace {

using Json = nlohmann::ordered_json;

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The numbered errors whose text names input lines: all but the ones that
// name a path (2, 3) or nothing (1, 7, 16).
bool NamesLines(int error) {
  return error >= 4 && error <= 23 && error != 7 && error != 16;
}

template <typename T>
Json OrNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json FaultJson(const Fault& fault) {
  Json j;
  j["error"] = OrNull(fault.error);
  j["message"] = fault.message;
  j["lines"] = fault.lines ? Json{{"first", fault.lines->first}, {"last", fault.lines->last}}
                           : Json(nullptr);
  return j;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Standard output for the JSON lines, as a file description of this
// process's own (a pipe or file opened anew), so that its flock excludes
// the other processes that write to the same place; a socket cannot be
// opened again and is shared as it is.
int OpenStandardOutput() {
  const int fd = ::open("/proc/self/fd/1", O_WRONLY | O_APPEND | O_CLOEXEC);
  return fd >= 0 ? fd : ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

}  // namespace

const char* StatusName(DrawingStatus status) {
  switch (status) {
    case DrawingStatus::Converted:
      return "converted";
    case DrawingStatus::Failed:
      return "failed";
    case DrawingStatus::Interrupted:
      return "interrupted";
  }
  return "failed";
}

Fault FaultFromMessages(const std::vector<std::string>& messages) {
  Fault fault;
  for (const std::string& m : messages) {
    if (!fault.message.empty()) fault.message += '\n';
    fault.message += m;
  }
  while (!fault.message.empty() && fault.message.back() == '\n') fault.message.pop_back();
  if (messages.empty()) return fault;
  // The numbered message is the last one; a block's name may stand before it.
  const std::string& last = messages.back();
  int number = 0;
  std::size_t i = 6;
  if (last.compare(0, 6, "Error ") != 0) return fault;
  while (i < last.size() && i < 9 && last[i] >= '0' && last[i] <= '9')
    number = number * 10 + (last[i++] - '0');
  if (i == 6 || i >= last.size() || last[i] != ':') return fault;
  fault.error = number;
  if (!NamesLines(number)) return fault;
  std::vector<int64_t> numbers;
  for (std::size_t k = last.find('\n'); k < last.size(); ++k) {
    if (last[k] < '0' || last[k] > '9') continue;
    int64_t value = 0;
    while (k < last.size() && last[k] >= '0' && last[k] <= '9' && value < (INT64_MAX / 10 - 9))
      value = value * 10 + (last[k++] - '0');
    numbers.push_back(value);
  }
  if (!numbers.empty()) fault.lines = LineRange{numbers.front(), numbers.back()};
  return fault;
}

DrawingFacts PeekDrawing(const std::string& path) {
  DrawingFacts facts;
  // Not even opened unless regular: opening a FIFO, even without waiting,
  // lets its writer start and then leaves it without a reader.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return facts;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return facts;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return facts;
  }
  facts.bytes = static_cast<uint64_t>(st.st_size);
  std::string head(65536, '\0');
  const ssize_t n = ::pread(fd, head.data(), head.size(), 0);
  ::close(fd);
  head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);

  // Group by group: 0/SECTION, 2/HEADER, then the variables up to 0/ENDSEC.
  std::size_t at = 0;
  auto nextLine = [&](std::string& line) {
    const std::size_t end = head.find('\n', at);
    if (end == std::string::npos) return false;  // the rest may be cut off
    line.assign(head, at, end - at);
    at = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const std::size_t first = line.find_first_not_of(' ');
    line.erase(0, first == std::string::npos ? line.size() : first);
    return true;
  };
  std::string code, value;
  int step = 0;  // 0: want SECTION, 1: want HEADER, 2: in HEADER, 3: after $ACADVER
  while (nextLine(code) && nextLine(value)) {
    if (code == "999") continue;
    if (step == 0 && code == "0" && value == "SECTION") {
      step = 1;
    } else if (step == 1 && code == "2" && value == "HEADER") {
      step = 2;
    } else if (step >= 2 && code == "0") {
      break;  // ENDSEC: the HEADER has no $ACADVER
    } else if (step == 2 && code == "9") {
      if (value == "$ACADVER") step = 3;
    } else if (step == 3) {
      if (code == "1" && value.size() <= 32) facts.acadVer = value;
      break;
    } else if (step < 2) {
      break;  // no HEADER first
    }
  }
  return facts;
}

DrawingReport ReportOfRun(const std::string& source, const std::string& target, bool ok,
                          const std::vector<std::string>& messages, const RunCounts& counts,
                          const DrawingFacts& facts, double elapsedSeconds) {
  DrawingReport r;
  r.source = source;
  r.target = target;
  r.status = ok ? DrawingStatus::Converted : DrawingStatus::Failed;
  r.exitCode = ok ? 0 : 1;
  if (!ok) r.failure = FaultFromMessages(messages);
  r.records = counts.records;
  r.objects = counts.objects;
  r.inputLines = counts.lines;
  r.inputBytes = facts.bytes;
  r.acadVer = facts.acadVer;
  r.elapsedSeconds = elapsedSeconds;
  return r;
}

DrawingReport ReportOfRefusal(const std::string& source, const std::string& target,
                              const std::string& why, const DrawingFacts& facts) {
  DrawingReport r;
  r.source = source;
  r.target = target;
  r.failure = Fault{std::nullopt, why, std::nullopt, {}, std::nullopt};
  r.inputBytes = facts.bytes;
  r.acadVer = facts.acadVer;
  return r;
}

std::string ReportJson(const DrawingReport& r, bool pretty) {
  Json j;
  j["source"] = r.source;
  j["target"] = r.target;
  j["status"] = StatusName(r.status);
  j["exit_code"] = r.exitCode;
  const Json fault = r.failure ? FaultJson(*r.failure)
                               : Json{{"error", nullptr}, {"message", nullptr}, {"lines", nullptr}};
  for (const auto& [key, value] : fault.items()) j[key] = value;
  j["records"] = OrNull(r.records);
  j["objects"] = OrNull(r.objects);
  j["input_bytes"] = OrNull(r.inputBytes);
  j["input_lines"] = OrNull(r.inputLines);
  j["elapsed_seconds"] = std::round(r.elapsedSeconds * 1e6) / 1e6;
  j["mode"] = r.mode;
  j["acadver"] = OrNull(r.acadVer);
  if (r.encoding) j["encoding"] = *r.encoding;
  if (r.units) j["units"] = *r.units;
  if (r.unitFactor) j["unit_factor"] = *r.unitFactor;
  if (!r.entities.empty()) {
    Json& entities = j["entities"];
    for (const auto& [type, c] : r.entities) {
      entities[type] = Json{{"converted", c.converted},
                            {"approximated", c.approximated},
                            {"skipped", Json(c.skipped)},
                            {"not_drawn", c.notDrawn}};
    }
  }
  if (!r.notDrawn.empty()) j["not_drawn"] = Json(r.notDrawn);
  if (r.replacedCharacters) j["replaced_characters"] = *r.replacedCharacters;
  if (r.truncatedValues) j["truncated_values"] = *r.truncatedValues;
  if (r.unfilledPatterns) j["unfilled_patterns"] = *r.unfilledPatterns;
  if (!r.skippedFaults.empty()) {
    Json& faults = j["skipped_faults"] = Json::array();
    for (const Fault& f : r.skippedFaults) {
      Json entry = FaultJson(f);
      if (!f.entity.empty()) {
        entry["entity"] = f.entity;
        entry["block"] = f.block ? Json(*f.block) : Json(nullptr);
      }
      faults.push_back(entry);
    }
  }
  if (r.skippedFaultCount) j["skipped_fault_count"] = *r.skippedFaultCount;
  j["host"] = r.host;
  j["version"] = DZ_VERSION;
  // Paths and drawing texts need not be UTF-8: such bytes become U+FFFD.
  return j.dump(pretty ? 2 : -1, ' ', false, Json::error_handler_t::replace);
}

bool AppendLocked(int fd, const std::string& line) {
  int locked;
  while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  // A file that cannot be locked still gets the line in one write, which
  // keeps lines up to PIPE_BUF bytes whole.
  const bool ok = WriteAll(fd, line);
  if (locked == 0) ::flock(fd, LOCK_UN);
  return ok;
}

bool ReportSink::Open(const std::string& documentPath, const std::string& linesPath, bool batch,
                      std::string& error) {
  if (documentPath == "-" && linesPath == "-") {
    error = "--report and --report-append cannot both go to standard output";
    return false;
  }
  batch_ = batch;
  documentPath_ = documentPath;
  linesPath_ = linesPath;
  if (!linesPath.empty()) {
    linesFd_ = linesPath == "-"
                   ? OpenStandardOutput()
                   : ::open(linesPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (linesFd_ < 0) {
      error = "cannot open the report '" + linesPath + "': " + std::strerror(errno);
      return false;
    }
  }
  if (!documentPath.empty()) {
    documentFd_ = documentPath == "-" ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)
                                      : ::open(documentPath.c_str(),
                                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (documentFd_ < 0) {
      error = "cannot open the report '" + documentPath + "': " + std::strerror(errno);
      return false;
    }
    if (batch_ && !WriteAll(documentFd_, "[")) Fail(documentPath_);
  }
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) == 0) host_ = name;
  return true;
}

void ReportSink::Fail(const std::string& what) {
  if (error_.empty()) error_ = "cannot write the report '" + what + "': " + std::strerror(errno);
}

void ReportSink::Write(const DrawingReport& report) {
  if (linesFd_ >= 0 && !AppendLocked(linesFd_, ReportJson(report, false) + "\n")) Fail(linesPath_);
  if (documentFd_ < 0) return;
  std::string text = ReportJson(report, true);
  if (batch_) {
    std::string indented = written_ == 0 ? "\n  " : ",\n  ";
    for (char c : text) {
      indented += c;
      if (c == '\n') indented += "  ";
    }
    text = std::move(indented);
  } else {
    text += "\n";
  }
  if (!WriteAll(documentFd_, text)) Fail(documentPath_);
  ++written_;
}

void ReportSink::Started(std::size_t index, const std::string& source, const std::string& target) {
  std::lock_guard<std::mutex> lock(mutex_);
  running_[index] = Running{source, target, Now()};
}

void ReportSink::Finished(std::size_t index, DrawingReport report) {
  std::lock_guard<std::mutex> lock(mutex_);
  // After an interrupt the run's files are gone: nothing it finishes counts.
  if (interrupted_ || closed_) return;
  running_.erase(index);
  report.host = host_;
  Write(report);
}

void ReportSink::Interrupted(int signal) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (interrupted_ || closed_) return;
  interrupted_ = true;
  const double now = Now();
  for (const auto& [index, r] : running_) {
    DrawingReport report;
    report.source = r.source;
    report.target = r.target;
    report.status = DrawingStatus::Interrupted;
    report.exitCode = 128 + signal;
    report.failure =
        Fault{std::nullopt, std::string("interrupted by ") + SignalName(signal), std::nullopt, {},
              std::nullopt};
    report.elapsedSeconds = now - r.started;
    report.host = host_;
    Write(report);
  }
  running_.clear();
  if (documentFd_ >= 0 && batch_) WriteAll(documentFd_, written_ == 0 ? "]\n" : "\n]\n");
  closed_ = true;
}

bool ReportSink::Close(std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!closed_ && documentFd_ >= 0 && batch_ &&
      !WriteAll(documentFd_, written_ == 0 ? "]\n" : "\n]\n"))
    Fail(documentPath_);
  closed_ = true;
  if (documentFd_ >= 0 && ::close(documentFd_) != 0) Fail(documentPath_);
  if (linesFd_ >= 0 && ::close(linesFd_) != 0) Fail(linesPath_);
  documentFd_ = linesFd_ = -1;
  error = error_;
  return error_.empty();
}

}  // namespace dz
