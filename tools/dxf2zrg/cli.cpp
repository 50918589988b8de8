// The command-line converter. Messages that the desktop program shows in
// alert boxes go to standard error, one text after the other, each followed
// by a line feed; nothing else goes there while a file converts, except a
// progress line on a terminal, which is erased before anything is printed.
//
// A directory converts its files side by side (-j); what comes out, files
// and messages, is what the files converted one after the other would give,
// in name order; so does a list of drawings (--files-from). SIGINT, SIGTERM
// and SIGHUP stop the program without leaving a half-written target or a
// block file behind.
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
#include <cctype>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "blocks/block_store.h"
#include "convert/convert_file.h"
#include "core/conversion.h"
#include "tools/dxf2zrg/file_list.h"
#include "tools/dxf2zrg/progress.h"
#include "tools/dxf2zrg/report.h"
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
    label_ = label;
    showFrom_ = Now() + 1.0;  // quick files show no counter
    calls_ = 0;
  }

  void Finish() { counter_.Erase(); }

  void ShowMessage(const char* text) override {
    Finish();
    messages_.push_back(text);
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

  const std::vector<std::string>& messages() const { return messages_; }

 private:
  bool showProgress_;
  std::atomic<int64_t>* lineSink_;
  ProgressLine counter_;
  std::string label_;
  double showFrom_ = 0;
  unsigned calls_ = 0;
  std::vector<std::string> messages_;
};

// The files and directories that runs in progress have made. An interrupt
// removes them all; the lock, taken by the interrupt and never given back,
// keeps any run from making another one before the program ends.
class CreatedFiles {
 public:
  void Add(const std::string& path) { files_.insert(path); }
  void Drop(const std::string& path) { files_.erase(path); }
  void AddDir(const std::string& path) { dirs_.insert(path); }
  void DropDir(const std::string& path) { dirs_.erase(path); }

  // Called with mutex() held, and it stays held.
  void RemoveAll() {
    for (const std::string& f : files_) ::unlink(f.c_str());
    for (const std::string& d : dirs_) ::rmdir(d.c_str());
    files_.clear();
    dirs_.clear();
  }

  std::mutex& mutex() { return mutex_; }

 private:
  std::mutex mutex_;
  std::set<std::string> files_;
  std::set<std::string> dirs_;
};

// The system's files, with every file that a run creates noted in
// CreatedFiles until the run is over.
class TrackedFiles final : public FileService {
 public:
  explicit TrackedFiles(CreatedFiles& created) : created_(created), files_(SystemFiles()) {}

  // The run is over: what it leaves is meant to stay.
  void Forget(const char* path) {
    std::lock_guard<std::mutex> lock(created_.mutex());
    created_.Drop(path);
  }

  FileHandle OpenRead(const char* path) override { return files_.OpenRead(path); }
  FileHandle Create(const char* path) override {
    std::lock_guard<std::mutex> lock(created_.mutex());
    FileHandle f = files_.Create(path);
    if (f >= 0) created_.Add(path);
    return f;
  }
  CreateStatus CreateNew(const char* path, FileHandle* handle) override {
    std::lock_guard<std::mutex> lock(created_.mutex());
    CreateStatus status = files_.CreateNew(path, handle);
    if (status == CreateStatus::Created) created_.Add(path);
    return status;
  }
  FileHandle OpenReadWrite(const char* path) override { return files_.OpenReadWrite(path); }
  long Read(FileHandle file, void* buffer, std::size_t size) override {
    return files_.Read(file, buffer, size);
  }
  long Write(FileHandle file, const void* buffer, std::size_t size) override {
    return files_.Write(file, buffer, size);
  }
  bool Close(FileHandle file) override { return files_.Close(file); }
  bool Rewind(FileHandle file) override { return files_.Rewind(file); }
  bool Remove(const char* path) override {
    std::lock_guard<std::mutex> lock(created_.mutex());
    created_.Drop(path);
    return files_.Remove(path);
  }
  bool Exists(const char* path) override { return files_.Exists(path); }
  bool SameFile(const char* a, const char* b) override { return files_.SameFile(a, b); }

 private:
  CreatedFiles& created_;
  FileService& files_;
};

// SIGINT, SIGTERM and SIGHUP (a batch engine's lost connection) are taken by
// a thread of their own: it removes what the runs in progress have made,
// reports those runs as interrupted and then ends the program by the same
// signal, so that the caller sees the conventional status.
void StartSignalWatch(CreatedFiles& created, ReportSink& reports) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old;
    // A signal ignored by whoever started us stays ignored.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaddset(&set, sig);
  }
  if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  std::thread([set, &created, &reports] {
    int sig = 0;
    if (::sigwait(&set, &sig) != 0) return;
    created.mutex().lock();  // never unlocked: no run creates a file from now on
    created.RemoveAll();
    reports.Interrupted(sig);
    std::fflush(stdout);
    // A progress line on the terminal goes with the program.
    if (::isatty(STDERR_FILENO)) std::fputs("\r\033[K", stderr);
    ::signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
  }).detach();
}

bool HasSeparator(const std::string& path) {
  return path.find_first_of("/\\:") != std::string::npos;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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

// The bounds of every run: records written, block copies expanded, and the
// memory of the blocks kept decoded.
struct RunLimits {
  uint64_t maxRecords = 0;
  uint64_t maxCopies = kDefaultCopyLimit;
  std::size_t blockMemory = kDefaultBlockMemory;
};

// One converter: a conversion context on tracked files.
struct Converter {
  Converter(CreatedFiles& created, bool showProgress, const RunLimits& limits,
            std::atomic<int64_t>* lineSink = nullptr)
      : hooks(showProgress, lineSink),
        files(created),
        run(std::make_unique<Conversion>(hooks, files)) {
    run->output.RecordLimit = limits.maxRecords;
    Blocks(*run).CopyLimit = limits.maxCopies;
    Blocks(*run).MemoryBudget = limits.blockMemory;
  }

  CliHooks hooks;
  TrackedFiles files;
  std::unique_ptr<Conversion> run;
  bool reporting = false;  // each Outcome carries its drawing's report
};

// What converting one file printed: to standard error, and on success the
// line for standard output.
struct Outcome {
  bool ok = false;
  std::string errors;
  int64_t lines = 0;  // lines of the drawing read
  DrawingReport report;
};

// Converts one file. namePath: a failure is preceded by the source's path.
Outcome ConvertOne(Converter& c, const std::string& source, std::string target, bool namePath) {
  Outcome o;
  const std::string givenTarget = target;
  const double started = Now();
  const DrawingFacts facts = c.reporting ? PeekDrawing(source) : DrawingFacts{};
  // A bare file name means the current directory.
  if (!HasSeparator(target)) target = "./" + target;
  if (source.size() > static_cast<std::size_t>(kMaxTextLength) ||
      target.size() > static_cast<std::size_t>(kMaxTextLength)) {
    if (namePath) o.errors += source + "\n";
    const std::string why = "path longer than " + std::to_string(kMaxTextLength) + " characters";
    o.errors += "dxf2zrg: " + why + "\n";
    if (c.reporting) o.report = ReportOfRefusal(source, givenTarget, why, facts);
    return o;
  }
  SetRunPaths(*c.run, source.c_str(), target.c_str());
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
  if (o.ok) c.files.Forget(c.run->paths.OutputPath.c_str());
  if (!o.ok) {
    if (namePath) o.errors += source + "\n";
    for (const std::string& m : c.hooks.messages()) o.errors += m + "\n";
  }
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
    o.errors = job.source + "\ndxf2zrg: " + why + "\n";
    if (c.reporting)
      o.report = ReportOfRefusal(job.source, job.target, why, PeekDrawing(job.source));
    return o;
  }
  Outcome o = ConvertOne(c, job.source, job.target, true);
  if (o.ok) written.emplace(job.target, job.source);
  return o;
}

// ConvertJob, with the drawing reported as in progress and then as done.
Outcome ConvertReported(Converter& c, const Job& job, std::size_t index, WrittenTargets& written,
                        ReportSink* reports) {
  if (!reports) return ConvertJob(c, job, written);
  reports->Started(index, job.source, job.target);
  Outcome o = ConvertJob(c, job, written);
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
  // Jobs that share a target are done by one worker in name order.
  std::vector<std::vector<std::size_t>> groups;
  std::atomic<std::size_t> nextGroup{0};
  std::mutex mutex;
  std::condition_variable finished;
};

// A directory of its own inside the target directory for the block files of
// one worker, so that two drawings' blocks of the same name never meet.
std::string MakePrivateBlockDir(CreatedFiles& created, const std::string& targetDir) {
  std::string tmpl = JoinPath(targetDir, ".dxf2zrg-blocks-XXXXXX");
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  std::lock_guard<std::mutex> lock(created.mutex());
  if (!::mkdtemp(buf.data())) return std::string();
  created.AddDir(buf.data());
  return buf.data();
}

void RemovePrivateBlockDir(CreatedFiles& created, const std::string& dir) {
  std::lock_guard<std::mutex> lock(created.mutex());
  ::rmdir(dir.c_str());
  created.DropDir(dir);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void RunWorker(Batch& batch, WorkerSlot& slot, CreatedFiles& created, const std::string& blockDir,
               const RunLimits& limits, ReportSink* reports) {
  Converter c(created, false, limits, &slot.lines);
  c.reporting = reports != nullptr;
  // A private directory whose path is too long for a run is not used: the
  // block files then go beside the targets, where names already taken are
  // stepped over.
  if (!c.run->paths.BlockDirOverride.Assign(blockDir)) c.run->paths.BlockDirOverride.Clear();
  WrittenTargets written;  // all drawings of one target are in one group
  for (;;) {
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
  RunLimits limits;
  ReportSink* reports = nullptr;  // set when a report is wanted
};

void Report(const Job& job, const Outcome& o, bool quiet, int& converted, int& failed) {
  if (o.ok) {
    ++converted;
    if (!quiet) std::printf("%s -> %s\n", job.source.c_str(), job.target.c_str());
  } else {
    ++failed;
    std::fflush(stdout);
    std::fputs(o.errors.c_str(), stderr);
  }
}

int ConvertBatch(CreatedFiles& created, Batch& batch, const std::string& blockParent,
                 const BatchOptions& options);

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
  return ConvertBatch(created, batch, targetDir, options);
}

// Converts the jobs of a directory or a list; the private block directories
// of side-by-side workers go into blockParent (none when it is empty).
int ConvertBatch(CreatedFiles& created, Batch& batch, const std::string& blockParent,
                 const BatchOptions& options) {
  // Stopping at the first failure in name order leaves the later files
  // untouched: only the serial run can promise that.
  std::size_t workers =
      options.stopOnError ? 1 : std::min<std::size_t>(options.jobs, batch.jobs.size());
  std::vector<std::string> blockDirs;
  for (std::size_t w = 0; workers > 1 && !blockParent.empty() && w < workers; ++w) {
    const std::string dir = MakePrivateBlockDir(created, blockParent);
    // A block file's path is the directory, "/" and twelve characters.
    if (dir.empty() || dir.size() + 1 + 12 > static_cast<std::size_t>(kMaxTextLength)) {
      // No room for private block directories: one file at a time.
      if (!dir.empty()) RemovePrivateBlockDir(created, dir);
      workers = 1;
      break;
    }
    blockDirs.push_back(dir);
  }
  if (workers <= 1) {
    for (const std::string& dir : blockDirs) RemovePrivateBlockDir(created, dir);
    blockDirs.clear();
  }
  // Without a common target directory the block files go beside each
  // target, where exclusive creation keeps the workers' files apart.
  if (blockParent.empty()) blockDirs.assign(workers > 1 ? workers : 0, std::string());

  int failed = 0, converted = 0;
  if (workers <= 1) {
    Converter c(created, !options.quiet && ::isatty(STDERR_FILENO), options.limits);
    c.reporting = options.reports != nullptr;
    WrittenTargets written;
    for (std::size_t i = 0; i < batch.jobs.size(); ++i) {
      const Outcome o = ConvertReported(c, batch.jobs[i], i, written, options.reports);
      Report(batch.jobs[i], o, options.quiet, converted, failed);
      if (!o.ok && options.stopOnError) break;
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
    batch.slots = std::vector<WorkerSlot>(blockDirs.size());
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < blockDirs.size(); ++w) {
      threads.emplace_back(RunWorker, std::ref(batch), std::ref(batch.slots[w]), std::ref(created),
                           blockDirs[w].empty() ? blockDirs[w] : blockDirs[w] + "/",
                           std::cref(options.limits), options.reports);
    }
    // One line for the whole batch on a terminal, erased before a file's
    // result is printed and drawn again after it.
    const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO);
    ProgressLine progress(stderr, kProgressInterval);
    auto drawProgress = [&](const BatchProgress& p) {
      progress.Draw(FormatBatchProgress(p, TerminalWidth(STDERR_FILENO)), Now());
    };
    for (std::size_t i = 0; i < batch.jobs.size(); ++i) {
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
      Report(batch.jobs[i], o, options.quiet, converted, failed);
      std::fflush(stdout);
      if (showProgress && i + 1 < batch.jobs.size() && progress.Due(Now())) {
        BatchProgress p;
        {
          std::lock_guard<std::mutex> lock(batch.mutex);
          p = Snapshot(batch);
        }
        drawProgress(p);
      }
    }
    progress.Erase();
    for (std::thread& t : threads) t.join();
    for (const std::string& dir : blockDirs)
      if (!dir.empty()) RemovePrivateBlockDir(created, dir);
  }
  if (!options.quiet) std::printf("%d converted, %d failed\n", converted, failed);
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

// Converts the drawings of a list (--files-from); targetDir may be empty.
int ConvertList(CreatedFiles& created, const std::vector<ListedDrawing>& drawings,
                const std::string& targetDir, const BatchOptions& options) {
  Batch batch;
  for (const ListedDrawing& d : drawings) batch.jobs.push_back({d.source, d.target});
  return ConvertBatch(created, batch, targetDir, options);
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
  app.add_option("TARGET", target, "ZRG file, or the directory for the ZRG files");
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
    options.limits.maxRecords = count;
  }
  if (maxCopiesOption->count() > 0) {
    if (!ParseCount("--max-copies", maxCopies, std::numeric_limits<uint64_t>::max(), count,
                    error)) {
      std::fprintf(stderr, "dxf2zrg: %s\n", error.c_str());
      return 2;
    }
    options.limits.maxCopies = count;
  }
  if (blockMemoryOption->count() > 0 &&
      !ParseSize("--block-memory", blockMemory, options.limits.blockMemory, error)) {
    std::fprintf(stderr, "dxf2zrg: %s\n", error.c_str());
    return 2;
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

  // Never freed: the signal thread may use it until the process ends.
  CreatedFiles& created = *new CreatedFiles;
  StartSignalWatch(created, reports);
  reportsOwner.release();
  if (listMode) return CloseReports(reports, ConvertList(created, drawings, targetDir, options));
  if (batch) return CloseReports(reports, ConvertDirectory(created, source, target, options));
  Converter c(created, !options.quiet && ::isatty(STDERR_FILENO), options.limits);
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
  if (o.ok && !options.quiet && ::isatty(STDOUT_FILENO))
    std::printf("%s -> %s\n", source.c_str(), target.c_str());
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
