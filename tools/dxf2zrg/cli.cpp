// The command-line converter. Messages that the desktop program shows in
// alert boxes go to standard error, one text after the other, each followed
// by a line feed; nothing else goes there while a file converts, except a
// progress line on a terminal, which is erased before anything is printed.
//
// A directory converts its files side by side (-j); what comes out, files
// and messages, is what the files converted one after the other would give,
// in name order; so does a list of drawings (--files-from). Every file is
// written under a name of its own in a private directory and takes its
// target's name only when it is whole. SIGINT, SIGTERM, SIGHUP and SIGQUIT
// stop the program without leaving a half-written file or a block file
// behind; the list of converted files going unread (a closed pipe) stops a
// batch once the drawings in progress are done.
#include "tools/dxf2zrg/cli.h"

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "blocks/block_store.h"
#include "convert/convert_file.h"
#include "core/conversion.h"
#include "core/units.h"
#include "tools/dxf2zrg/created_files.h"
#include "tools/dxf2zrg/explain.h"
#include "tools/dxf2zrg/file_list.h"
#include "tools/dxf2zrg/hand_out.h"
#include "tools/dxf2zrg/progress.h"
#include "tools/dxf2zrg/read_report.h"
#include "tools/dxf2zrg/report.h"
#include "tools/dxf2zrg/write_behind.h"
#include "zrg/render.h"

namespace dz {
namespace {

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// How often a progress line is redrawn at most.
constexpr double kProgressInterval = 0.25;

// Messages collected during a run; the line counter on a terminal, or, for a
// worker of a batch, the lines read so far for the batch's progress line.
class CliHooks final : public Hooks {
 public:
  explicit CliHooks(bool showProgress, std::atomic<int64_t>* lineSink = nullptr)
      : showProgress_(showProgress), lineSink_(lineSink), counter_(stderr, kProgressInterval) {}

  void Start(const std::string& label) {
    messages_.clear();
    reasons_.clear();
    label_ = label;
    showFrom_ = Now() + 1.0;  // quick files show no counter
    calls_ = 0;
  }

  void Finish() { counter_.Erase(); }

  void ShowMessage(const char* text) override {
    Finish();
    messages_.push_back(text);
    reasons_.emplace_back();
  }

  void ShowReason(const char* reason) override {
    if (!reasons_.empty()) reasons_.back() = reason;
  }

  void KeepCounterAlive(int32_t lineCount) override {
    if (lineSink_) lineSink_->store(lineCount, std::memory_order_relaxed);
    if (!showProgress_ || (++calls_ & 63) != 0) return;
    const double now = Now();
    if (now < showFrom_ || !counter_.Due(now)) return;
    counter_.Draw(
        FitLine(label_ + ": " + std::to_string(lineCount) + " lines", TerminalWidth(STDERR_FILENO)),
        now);
  }

  // The alert texts alone, and the reason of each (empty for none).
  const std::vector<std::string>& messages() const { return messages_; }
  std::vector<std::string>& reasons() { return reasons_; }

 private:
  bool showProgress_;
  std::atomic<int64_t>* lineSink_;
  ProgressLine counter_;
  std::string label_;
  double showFrom_ = 0;
  unsigned calls_ = 0;
  std::vector<std::string> messages_;
  std::vector<std::string> reasons_;
};

// "\\" and ":" are characters of a name on Linux: only "/" separates.
bool HasSeparator(const std::string& path) {
  return path.find('/') != std::string::npos;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The bytes of a drawing; 0 for what is no regular file (it fails at once).
std::uint64_t SourceSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

bool HasDxfExtension(const std::string& name) {
  if (name.size() < 4) return false;
  const char* ext = name.c_str() + name.size() - 4;
  return ext[0] == '.' && (ext[1] | 0x20) == 'd' && (ext[2] | 0x20) == 'x' &&
         (ext[3] | 0x20) == 'f';
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// What every conversion of a run of the program is told: its bounds
// (records written, block copies expanded, the memory of the blocks kept
// decoded) and how the drawings are read.
struct ConverterSettings {
  uint64_t maxRecords = 0;
  uint64_t maxCopies = kDefaultCopyLimit;
  std::size_t blockMemory = kDefaultBlockMemory;
  ReadOptions read;
};

// One converter: a conversion context on tracked files.
struct Converter {
  Converter(CreatedFiles& created, bool showProgress, const ConverterSettings& s,
            std::atomic<int64_t>* lineSink = nullptr)
      : hooks(showProgress, lineSink),
        files(created, writeBehind),
        run(std::make_unique<Conversion>(hooks, files)) {
    run->output.RecordLimit = s.maxRecords;
    Blocks(*run).CopyLimit = s.maxCopies;
    Blocks(*run).MemoryBudget = s.blockMemory;
    run->options = s.read;
  }

  CliHooks hooks;
  WriteBehindFiles writeBehind;
  TrackedFiles files;
  std::unique_ptr<Conversion> run;
  bool reporting = false;  // each Outcome carries its drawing's report
};

// What converting one file printed: to standard error, and on success the
// line for standard output and the line that says what was left out; the
// drawing's report, if one is wanted.
struct Outcome {
  bool ok = false;
  std::string errors;
  std::string notes;
  int64_t lines = 0;  // lines of the drawing read
  DrawingReport report;
};

// Where a run whose target is standard output keeps its private directory.
std::string StreamDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = tmp && *tmp == '/' ? tmp : "/tmp";
  if (dir.back() != '/') dir += '/';
  return dir;
}

// Converts one file. namePath: a failure is preceded by the source's path.
// A target of "-" is standard output.
Outcome ConvertOne(Converter& c, const std::string& source, std::string target, bool namePath) {
  Outcome o;
  const bool toStream = target == "-";
  const std::string givenTarget = target;
  const double started = Now();
  const DrawingFacts facts = c.reporting ? PeekDrawing(source) : DrawingFacts{};
  // A bare file name means the current directory.
  if (!toStream && !HasSeparator(target)) target = "./" + target;
  if (source.size() > static_cast<std::size_t>(kMaxTextLength) ||
      target.size() > static_cast<std::size_t>(kMaxTextLength)) {
    if (namePath) o.errors += Escaped(source) + "\n";
    const std::string why = "path longer than " + std::to_string(kMaxTextLength) + " characters";
    o.errors += kLinePrefix + why + "\n";
    if (c.reporting) o.report = ReportOfRefusal(source, givenTarget, why, facts);
    return o;
  }
  SetRunPaths(*c.run, source.c_str(), target.c_str());
  c.run->output.StreamHandle = toStream ? STDOUT_FILENO : kNoFile;
  c.writeBehind.SetEnabled(!toStream);
  if (toStream) c.run->paths.StreamDirectory.Assign(StreamDirectory());
  c.hooks.Start(source);
  c.run->output.RecordCount = 0;
  c.run->output.ObjectCounter = 0;
  o.ok = ConvertFile(*c.run);
  o.lines = c.run->reader.LineCount;
  c.hooks.Finish();
  if (c.reporting) {
    const RunCounts counts{c.run->output.RecordCount, c.run->output.ObjectCounter, o.lines};
    o.report =
        ReportOfRun(source, givenTarget, o.ok, c.hooks.messages(), counts, facts, Now() - started);
  }
  if (!o.ok) {
    // The reader's own explanation first (a modern drawing read as R12, a
    // strict R12 reading the modern reader relaxes), then what the first
    // bytes show; at most one line after the message.
    std::vector<std::string>& reasons = c.hooks.reasons();
    if (!reasons.empty() && reasons.back().empty()) {
      const std::vector<std::string> hints = HintLines(*c.run, source);
      if (!hints.empty()) {
        std::string hint = hints.front();
        if (hint.rfind(kLinePrefix, 0) == 0) hint.erase(0, std::string(kLinePrefix).size());
        reasons.back() = hint;
      }
    }
    ExplainFailure(c.hooks.messages(), c.hooks.reasons(), source);
    if (namePath) o.errors += Escaped(source) + "\n";
    o.errors += MessagesWithReasons(c.hooks.messages(), c.hooks.reasons());
  } else if (const std::string summary = SummaryLine(*c.run, source); !summary.empty()) {
    o.notes = summary + "\n";
  }
  if (c.reporting) AddReadFacts(*c.run, o.ok, o.report);
  return o;
}

struct Job {
  std::string source, target;
};

// Targets by the drawing converted into them. plan.DXF and plan.dxf both
// give plan.ZRG: the second must not replace the first one's result.
using WrittenTargets = std::map<std::string, std::string>;

Outcome ConvertJob(Converter& c, const Job& job, WrittenTargets& written) {
  if (auto earlier = written.find(job.target); earlier != written.end()) {
    Outcome o;
    const std::string why =
        "'" + job.target + "' is already converted from '" + earlier->second + "'";
    o.errors = Escaped(job.source) + "\n" + kLinePrefix + Escaped(why) + "\n";
    if (c.reporting)
      o.report = ReportOfRefusal(job.source, job.target, why, PeekDrawing(job.source));
    return o;
  }
  Outcome o = ConvertOne(c, job.source, job.target, true);
  if (o.ok) written.emplace(job.target, job.source);
  return o;
}

// ConvertJob, with a failure that is not the drawing's (memory ran out)
// reported as the drawing's outcome instead of ending the program.
Outcome ConvertJobSafely(Converter& c, const Job& job, WrittenTargets& written) {
  try {
    return ConvertJob(c, job, written);
  } catch (const std::exception& e) {
    Outcome o;
    o.errors = Escaped(job.source) + "\n" + kLinePrefix + "internal error: " + e.what() + "\n";
    return o;
  }
}

// ConvertJobSafely, with the drawing reported as in progress and then as
// done.
Outcome ConvertReported(Converter& c, const Job& job, std::size_t index, WrittenTargets& written,
                        ReportSink* reports) {
  if (!reports) return ConvertJobSafely(c, job, written);
  reports->Started(index, job.source, job.target);
  Outcome o = ConvertJobSafely(c, job, written);
  reports->Finished(index, std::move(o.report));
  return o;
}

// What one worker is converting, for the progress line.
struct WorkerSlot {
  std::string name;  // guarded by Batch::mutex; empty between files
  std::atomic<int64_t> lines{0};
};

struct Batch {
  std::vector<Job> jobs;          // in name order
  std::vector<Outcome> outcomes;  // filled as the jobs finish
  std::vector<char> done;
  std::size_t doneCount = 0;
  int64_t linesDone = 0;          // lines of the finished files
  std::vector<WorkerSlot> slots;  // one per worker
  // Jobs that share a target are done by one worker in name order; the
  // groups in the order they are handed out.
  std::vector<std::vector<std::size_t>> groups;
  std::atomic<std::size_t> nextGroup{0};
  // Set when the list of converted files cannot be written: no worker
  // starts another drawing.
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable finished;
};

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void RunWorker(Batch& batch, WorkerSlot& slot, CreatedFiles& created,
               const ConverterSettings& settings, ReportSink* reports) {
  Converter c(created, false, settings, &slot.lines);
  c.reporting = reports != nullptr;
  WrittenTargets written;  // all drawings of one target are in one group
  for (;;) {
    if (batch.stop.load()) break;
    const std::size_t g = batch.nextGroup.fetch_add(1);
    if (g >= batch.groups.size()) break;
    for (std::size_t i : batch.groups[g]) {
      {
        std::lock_guard<std::mutex> lock(batch.mutex);
        slot.name = BaseName(batch.jobs[i].source);
        slot.lines.store(0, std::memory_order_relaxed);
      }
      Outcome o = ConvertReported(c, batch.jobs[i], i, written, reports);
      std::lock_guard<std::mutex> lock(batch.mutex);
      slot.name.clear();
      batch.linesDone += o.lines;
      ++batch.doneCount;
      batch.outcomes[i] = std::move(o);
      batch.done[i] = 1;
      batch.finished.notify_all();
    }
  }
}

// The batch's state for the progress line; called with batch.mutex held.
BatchProgress Snapshot(const Batch& batch) {
  BatchProgress p;
  p.done = batch.doneCount;
  p.total = batch.jobs.size();
  p.lines = batch.linesDone;
  for (const WorkerSlot& slot : batch.slots) {
    if (slot.name.empty()) continue;
    p.running.push_back(slot.name);
    p.lines += slot.lines.load(std::memory_order_relaxed);
  }
  return p;
}

struct BatchOptions {
  bool stopOnError = false;
  bool quiet = false;
  unsigned jobs = 1;
  ConverterSettings settings;
  ReportSink* reports = nullptr;  // set when a report is wanted
};

// Prints what a file gave; false when the list of converted files cannot
// be written (a closed pipe, a full disk).
bool Report(const Job& job, const Outcome& o, bool quiet, int& converted, int& failed) {
  if (o.ok) {
    ++converted;
    if (!quiet) std::printf("%s -> %s\n", Escaped(job.source).c_str(), Escaped(job.target).c_str());
    if (!quiet && !o.notes.empty()) {
      std::fflush(stdout);
      std::fputs(o.notes.c_str(), stderr);
    }
  } else {
    ++failed;
    std::fputs(o.errors.c_str(), stderr);
  }
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// The list of converted files could not be written (error: the errno
// value): an error of its own.
int ListNotWritten(int error) {
  std::fprintf(stderr, "%scannot write the list of converted files: %s\n", kLinePrefix,
               std::strerror(error));
  return 1;
}

int ConvertBatch(CreatedFiles& created, Batch& batch, const BatchOptions& options);

int ConvertDirectory(CreatedFiles& created, const std::string& sourceDir,
                     const std::string& targetDir, const BatchOptions& options) {
  if (!IsDirectory(targetDir)) {
    std::fprintf(stderr, "dxf2zrg: '%s' is not a directory\n", targetDir.c_str());
    return 2;
  }
  std::vector<std::string> names;
  DIR* listing = ::opendir(sourceDir.c_str());
  if (!listing) {
    std::fprintf(stderr, "dxf2zrg: cannot read directory '%s': %s\n", sourceDir.c_str(),
                 std::strerror(errno));
    return 2;
  }
  while (dirent* e = ::readdir(listing)) {
    std::string name = e->d_name;
    if (HasDxfExtension(name) && IsRegularFile(JoinPath(sourceDir, name))) names.push_back(name);
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());

  Batch batch;
  for (const std::string& name : names) {
    batch.jobs.push_back(
        {JoinPath(sourceDir, name), JoinPath(targetDir, name.substr(0, name.size() - 3) + "ZRG")});
  }
  return ConvertBatch(created, batch, options);
}

// Converts the jobs of a directory or a list.
int ConvertBatch(CreatedFiles& created, Batch& batch, const BatchOptions& options) {
  // Stopping at the first failure in name order leaves the later files
  // untouched: only the serial run can promise that.
  std::size_t workers =
      options.stopOnError ? 1 : std::min<std::size_t>(options.jobs, batch.jobs.size());
  int failed = 0, converted = 0;
  bool listed = true;
  int listError = 0;
  if (workers <= 1) {
    Converter c(created, !options.quiet && ::isatty(STDERR_FILENO), options.settings);
    c.reporting = options.reports != nullptr;
    WrittenTargets written;
    for (std::size_t i = 0; i < batch.jobs.size(); ++i) {
      const Outcome o = ConvertReported(c, batch.jobs[i], i, written, options.reports);
      listed = Report(batch.jobs[i], o, options.quiet, converted, failed);
      if (!listed) listError = errno;
      if (!listed || (!o.ok && options.stopOnError)) break;
    }
  } else {
    batch.outcomes.resize(batch.jobs.size());
    batch.done.assign(batch.jobs.size(), 0);
    std::map<std::string, std::size_t> groupOfTarget;
    for (std::size_t i = 0; i < batch.jobs.size(); ++i) {
      auto [it, fresh] = groupOfTarget.emplace(batch.jobs[i].target, batch.groups.size());
      if (fresh) batch.groups.emplace_back();
      batch.groups[it->second].push_back(i);
    }
    // The largest drawings first (tools/dxf2zrg/hand_out.h).
    std::vector<std::uint64_t> sizes(batch.groups.size(), 0);
    for (std::size_t g = 0; g < batch.groups.size(); ++g)
      for (std::size_t i : batch.groups[g]) sizes[g] += SourceSize(batch.jobs[i].source);
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t g : LargestFirst(sizes, kHandOutWindowPerWorker * workers))
      groups.push_back(std::move(batch.groups[g]));
    batch.groups = std::move(groups);
    // A thread that cannot be started (no memory for its stack, a limit on
    // processes) leaves the work to those that did start; with none, this
    // thread does it all before the results are printed.
    batch.slots = std::vector<WorkerSlot>(workers);
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w) {
      try {
        threads.emplace_back(RunWorker, std::ref(batch), std::ref(batch.slots[w]),
                             std::ref(created), std::cref(options.settings), options.reports);
      } catch (const std::system_error&) {
        break;
      }
    }
    if (threads.empty())
      RunWorker(batch, batch.slots[0], created, options.settings, options.reports);
    // One line for the whole batch on a terminal, erased before a file's
    // result is printed and drawn again after it.
    const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO);
    ProgressLine progress(stderr, kProgressInterval);
    auto drawProgress = [&](const BatchProgress& p) {
      progress.Draw(FormatBatchProgress(p, TerminalWidth(STDERR_FILENO)), Now());
    };
    for (std::size_t i = 0; i < batch.jobs.size() && listed; ++i) {
      Outcome o;
      {
        std::unique_lock<std::mutex> lock(batch.mutex);
        auto ready = [&] { return batch.done[i] != 0; };
        while (!ready()) {
          if (!showProgress) {
            batch.finished.wait(lock, ready);
            break;
          }
          const double wait = std::max(0.0, progress.NextDue() - Now());
          batch.finished.wait_for(lock, std::chrono::duration<double>(wait), ready);
          if (!ready() && progress.Due(Now())) {
            const BatchProgress p = Snapshot(batch);
            lock.unlock();
            drawProgress(p);
            lock.lock();
          }
        }
        o = std::move(batch.outcomes[i]);
      }
      progress.Erase();
      listed = Report(batch.jobs[i], o, options.quiet, converted, failed);
      if (!listed) listError = errno;
      if (listed && showProgress && i + 1 < batch.jobs.size() && progress.Due(Now())) {
        BatchProgress p;
        {
          std::lock_guard<std::mutex> lock(batch.mutex);
          p = Snapshot(batch);
        }
        drawProgress(p);
      }
    }
    progress.Erase();
    // The drawings in progress are finished, whole; no other is started.
    batch.stop = true;
    for (std::thread& t : threads) t.join();
  }
  if (listed && !options.quiet) {
    std::printf("%d converted, %d failed\n", converted, failed);
    listed = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!listed) listError = errno;
  }
  if (!listed) return ListNotWritten(listError);
  return failed == 0 ? 0 : 1;
}

// A count given on the command line: a whole number from 1 to max. On a bad
// value, error says so in the option's words.
bool ParseCount(const std::string& option, const std::string& text, uint64_t max, uint64_t& value,
                std::string& error) {
  auto allDigits = [](const std::string& t) {
    return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
  };
  if (text.size() > 1 && text[0] == '-' && allDigits(text.substr(1))) {
    error = option + " must be at least 1";
    return false;
  }
  if (!allDigits(text)) {
    error = option + " must be a whole number, not '" + text + "'";
    return false;
  }
  uint64_t n = 0;
  for (char c : text) {
    const uint64_t d = static_cast<uint64_t>(c - '0');
    if (n > (max - d) / 10) {
      error = option + " must be at most " + std::to_string(max);
      return false;
    }
    n = n * 10 + d;
  }
  if (n < 1) {
    error = option + " must be at least 1";
    return false;
  }
  value = n;
  return true;
}

// A size in bytes: a whole number with an optional unit of 1024 (K, M or G,
// with or without B or iB, in either case).
bool ParseSize(const std::string& option, const std::string& text, std::size_t& value,
               std::string& error) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  std::string unit = text.substr(digits);
  for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  int shift = -1;
  if (unit.empty() || unit == "b") shift = 0;
  for (const auto& [name, bits] : {std::pair{'k', 10}, std::pair{'m', 20}, std::pair{'g', 30}}) {
    if (unit == std::string(1, name) || unit == std::string(1, name) + "b" ||
        unit == std::string(1, name) + "ib")
      shift = bits;
  }
  if (digits == 0 || shift < 0) {
    error = option + " must be a size such as 64M, not '" + text + "'";
    return false;
  }
  uint64_t n = 0;
  const uint64_t max = std::numeric_limits<std::size_t>::max() >> shift;
  for (std::size_t i = 0; i < digits; ++i) {
    const uint64_t d = static_cast<uint64_t>(text[i] - '0');
    if (n > (max - d) / 10) {
      error = option + " is too large";
      return false;
    }
    n = n * 10 + d;
  }
  value = static_cast<std::size_t>(n << shift);
  return true;
}

// Converts the drawings of a list (--files-from), their targets named.
int ConvertList(CreatedFiles& created, const std::vector<ListedDrawing>& drawings,
                const BatchOptions& options) {
  Batch batch;
  for (const ListedDrawing& d : drawings) batch.jobs.push_back({d.source, d.target});
  return ConvertBatch(created, batch, options);
}

// The cores this process may run on: a batch engine's share of the machine
// (a CPU set, taskset), not every core it has.
unsigned AvailableCores() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

int UsageError(const std::string& text) {
  std::fprintf(stderr, "dxf2zrg: %s (try 'dxf2zrg --help')\n", text.c_str());
  return 2;
}

// The run's status, unless the report could not be written: then the batch
// engine must not take the run's word for it.
int CloseReports(ReportSink& reports, int status) {
  std::string error;
  if (reports.Close(error)) return status;
  std::fprintf(stderr, "dxf2zrg: %s\n", error.c_str());
  return 2;
}

}  // namespace

int RunDxf2Zrg(int argc, char** argv) {
  CLI::App app{
      "Converts DXF drawings (R12 and older) into ZRG files.\n"
      "SOURCE TARGET converts one file; SOURCE_DIR TARGET_DIR converts every *.DXF file of\n"
      "SOURCE_DIR into TARGET_DIR, each named like its DXF file with the extension ZRG.",
      "dxf2zrg"};
  std::string source, target, jobs, maxRecords, maxCopies, blockMemory;
  BatchOptions options;
  options.jobs = AvailableCores();
  app.add_option("SOURCE", source, "DXF file, or a directory of DXF files");
  app.add_option("TARGET", target,
                 "ZRG file ('-': standard output), or the directory for the ZRG files");
  app.add_flag("-q,--quiet", options.quiet, "No progress and no list of converted files");
  app.add_flag("--stop-on-error", options.stopOnError,
               "Directory mode: stop at the first file that fails (converts one file at a time)");
  CLI::Option* jobsOption =
      app.add_option("-j,--jobs", jobs,
                     "Directory or list mode: files converted side by side (default: the cores\n"
                     "this process may run on)")
          ->type_name("N");
  CLI::Option* maxRecordsOption =
      app.add_option("--max-records", maxRecords,
                     "Stop a conversion that would write more than N records (default: no limit)")
          ->type_name("N");
  CLI::Option* maxCopiesOption =
      app.add_option("--max-copies", maxCopies,
                     "Stop a conversion that would expand more than N block copies (default: " +
                         std::to_string(kDefaultCopyLimit) + ")")
          ->type_name("N");
  CLI::Option* blockMemoryOption =
      app.add_option("--block-memory", blockMemory,
                     "Memory for the blocks kept decoded, e.g. 64M (default: 16M; 0: every copy "
                     "of a block is read from its block file)")
          ->type_name("SIZE");
  std::string preview;
  RenderFormat previewFormat;
  app.add_option("--preview", preview,
                 "Single file: draw the converted drawing into this PNG, SVG or PDF picture")
      ->check([&previewFormat](const std::string& path) {
        return RenderFormatOf(path, previewFormat) ? ""
                                                   : "the picture's name must end in .png, "
                                                     ".svg or .pdf";
      });
  std::string listPath, reportPath, appendPath;
  bool nulSeparated = false;
  CLI::Option* list =
      app.add_option("--files-from,--list", listPath,
                     "Convert the drawings listed in FILE ('-': standard input), one a line\n"
                     "(SOURCE or SOURCE<TAB>TARGET), into the optional single argument TARGET_DIR")
          ->type_name("FILE");
  app.add_flag("-0,--null", nulSeparated,
               "The list's names end with NUL instead of a line feed (sources only)")
      ->needs(list);
  app.add_option("--report", reportPath,
                 "Write a JSON report of each drawing to FILE ('-': standard output): an\n"
                 "object for one drawing, an array for a directory or a list")
      ->type_name("FILE");
  app.add_option("--report-append", appendPath,
                 "Append one JSON line per drawing to FILE ('-': standard output), safely\n"
                 "from many processes at once")
      ->type_name("FILE");
  std::string dxfMode = "auto", units, unmappable = "question";
  app.add_option("--dxf", dxfMode,
                 "Which reader: auto (the modern reader for $ACADVER AC1012 and later), r12, "
                 "modern")
      ->check(CLI::IsMember({"auto", "r12", "modern"}));
  app.add_flag("--strict", options.settings.read.Strict,
               "Modern reader: an entity fault stops the conversion instead of skipping the "
               "entity");
  app.add_option("--units", units,
                 "The drawing's unit, whatever it says: in, ft, mm, cm, m, ... (see the manual)");
  app.add_option("--unmappable", unmappable,
                 "Modern reader: characters ZRG text lacks become ? (question), \\U+XXXX "
                 "(escape) or nothing (drop)")
      ->check(CLI::IsMember({"question", "escape", "drop"}));
  app.set_version_flag("--version", std::string("dxf2zrg ") + DZ_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "dxf2zrg: %s (try 'dxf2zrg --help')\n", e.what());
    return 2;
  }
  std::string error;
  uint64_t count = 0;
  if (jobsOption->count() > 0) {
    if (!ParseCount("-j", jobs, std::numeric_limits<unsigned>::max(), count, error)) {
      std::fprintf(stderr, "dxf2zrg: %s\n", error.c_str());
      return 2;
    }
    options.jobs = static_cast<unsigned>(count);
  }
  if (maxRecordsOption->count() > 0) {
    if (!ParseCount("--max-records", maxRecords, std::numeric_limits<uint64_t>::max(), count,
                    error)) {
      std::fprintf(stderr, "dxf2zrg: %s\n", error.c_str());
      return 2;
    }
    options.settings.maxRecords = count;
  }
  if (maxCopiesOption->count() > 0) {
    if (!ParseCount("--max-copies", maxCopies, std::numeric_limits<uint64_t>::max(), count,
                    error)) {
      std::fprintf(stderr, "dxf2zrg: %s\n", error.c_str());
      return 2;
    }
    options.settings.maxCopies = count;
  }
  if (blockMemoryOption->count() > 0 &&
      !ParseSize("--block-memory", blockMemory, options.settings.blockMemory, error)) {
    std::fprintf(stderr, "dxf2zrg: %s\n", error.c_str());
    return 2;
  }
  ReadOptions& read = options.settings.read;
  read.Mode = dxfMode == "r12"      ? DxfMode::R12
              : dxfMode == "modern" ? DxfMode::Modern
                                    : DxfMode::Auto;
  read.UnmappablePolicy = ParseUnmappable(unmappable).value_or(Unmappable::Question);
  if (!units.empty()) {
    const std::optional<int> code = ParseUnitName(units);
    if (!code) {
      std::fprintf(stderr, "dxf2zrg: --units: unknown unit '%s' (try 'dxf2zrg --help')\n",
                   units.c_str());
      return 2;
    }
    read.UnitsOverride = *code;
  }

  // With a list the one argument is the target directory.
  const bool listMode = !listPath.empty();
  if (listMode && !target.empty()) return UsageError("with --files-from give only TARGET_DIR");
  if (!listMode && source.empty()) return UsageError("SOURCE is required");
  if (!listMode && target.empty()) return UsageError("TARGET is required");
  const std::string targetDir = listMode ? source : target;
  if (listMode && !targetDir.empty() && !IsDirectory(targetDir)) {
    std::fprintf(stderr, "dxf2zrg: '%s' is not a directory\n", targetDir.c_str());
    return 2;
  }
  const bool batch = listMode || IsDirectory(source);
  if (batch && !preview.empty()) {
    std::fprintf(stderr, "dxf2zrg: --preview draws a single file, not a %s\n",
                 listMode ? "list" : "directory");
    return 2;
  }
  if (target == "-" && (reportPath == "-" || appendPath == "-")) {
    std::fprintf(stderr, "dxf2zrg: standard output cannot take both the drawing and the report\n");
    return 2;
  }
  if (!preview.empty() && target == "-") {
    std::fprintf(stderr, "dxf2zrg: --preview draws the file written, not standard output\n");
    return 2;
  }
  std::vector<ListedDrawing> drawings;
  if (listMode && !ReadFileList(listPath, nulSeparated, targetDir, drawings, error)) {
    std::fprintf(stderr, "dxf2zrg: %s\n", error.c_str());
    return 2;
  }
  // Freed on an early return; once the signal thread has it, kept to the end.
  auto reportsOwner = std::make_unique<ReportSink>();
  ReportSink& reports = *reportsOwner;
  if (!reports.Open(reportPath, appendPath, batch, error)) {
    std::fprintf(stderr, "dxf2zrg: %s\n", error.c_str());
    return 2;
  }
  if (reports.Active()) options.reports = &reports;
  // A report on standard output has it to itself.
  if (reportPath == "-" || appendPath == "-") options.quiet = true;

  // A reader of our output that goes away (a pipe into head) makes writes
  // fail with EPIPE, which ends a batch cleanly, instead of killing us.
  ::signal(SIGPIPE, SIG_IGN);
  // Never freed: the signal thread may use it until the process ends.
  CreatedFiles& created = *new CreatedFiles;
  StartSignalWatch(created, [&reports](int sig) { reports.Interrupted(sig); });
  reportsOwner.release();
  if (listMode) return CloseReports(reports, ConvertList(created, drawings, options));
  if (batch) return CloseReports(reports, ConvertDirectory(created, source, target, options));
  Converter c(created, !options.quiet && ::isatty(STDERR_FILENO), options.settings);
  c.reporting = options.reports != nullptr;
  if (options.reports) options.reports->Started(0, source, target);
  Outcome o = ConvertOne(c, source, target, false);
  if (options.reports) options.reports->Finished(0, std::move(o.report));
  std::fputs(o.errors.c_str(), stderr);
  if (!reports.Close(error)) {
    std::fprintf(stderr, "dxf2zrg: %s\n", error.c_str());
    return 2;
  }
  // On a terminal the user sees what was written, as in directory mode;
  // scripts reading the output see nothing.
  if (o.ok && !options.quiet && target != "-" && ::isatty(STDOUT_FILENO))
    std::printf("%s -> %s\n", Escaped(source).c_str(), Escaped(target).c_str());
  if (std::fflush(stdout) != 0) return ListNotWritten(errno);
  if (!options.quiet) std::fputs(o.notes.c_str(), stderr);
  if (!o.ok) return 1;
  // The picture is drawn from the file written, as any reader sees it.
  if (!preview.empty() &&
      RenderZrgFile(target, preview, RenderOptions{}, [](const std::string& line) {
        std::fprintf(stderr, "dxf2zrg: %s\n", line.c_str());
      }) != 0)
    return 1;
  return 0;
}

}  // namespace dz
