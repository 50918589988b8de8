// The command-line converter. Messages that the desktop program shows in
// alert boxes go to standard error, one text after the other, each followed
// by a line feed; nothing else goes there while a file converts, except a
// line counter on a terminal.
//
// A directory converts its files side by side (-j); what comes out, files
// and messages, is what the files converted one after the other would give,
// in name order. SIGINT and SIGTERM stop the program without leaving a
// half-written target or a block file behind.
#include "tools/dxf2zrg/cli.h"

#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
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

namespace dz {
namespace {

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Messages collected during a run; the line counter on a terminal.
class CliHooks final : public Hooks {
 public:
  explicit CliHooks(bool showProgress) : showProgress_(showProgress) {}

  void Start(const std::string& label) {
    messages_.clear();
    label_ = label;
    started_ = Now();
    nextShow_ = started_ + 1.0;  // quick files show no counter
    calls_ = 0;
  }

  void Finish() {
    if (shown_) {
      std::fputs("\r\033[K", stderr);
      std::fflush(stderr);
      shown_ = false;
    }
  }

  void ShowMessage(const char* text) override {
    Finish();
    messages_.push_back(text);
  }

  void KeepCounterAlive(int32_t lineCount) override {
    if (!showProgress_ || (++calls_ & 63) != 0) return;
    const double now = Now();
    if (now < nextShow_) return;
    nextShow_ = now + 0.2;
    std::fprintf(stderr, "\r\033[K%s: %ld lines", label_.c_str(), static_cast<long>(lineCount));
    std::fflush(stderr);
    shown_ = true;
  }

  const std::vector<std::string>& messages() const { return messages_; }

 private:
  bool showProgress_;
  bool shown_ = false;
  std::string label_;
  double started_ = 0, nextShow_ = 0;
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

// SIGINT and SIGTERM are taken by a thread of their own: it removes what the
// runs in progress have made and then ends the program by the same signal,
// so that the caller sees the conventional status.
void StartSignalWatch(CreatedFiles& created) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM}) {
    struct sigaction old;
    // A signal ignored by whoever started us stays ignored.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaddset(&set, sig);
  }
  if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  std::thread([set, &created] {
    int sig = 0;
    if (::sigwait(&set, &sig) != 0) return;
    created.mutex().lock();  // never unlocked: no run creates a file from now on
    created.RemoveAll();
    std::fflush(stdout);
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
  Converter(CreatedFiles& created, bool showProgress, const RunLimits& limits)
      : hooks(showProgress), files(created), run(std::make_unique<Conversion>(hooks, files)) {
    run->output.RecordLimit = limits.maxRecords;
    Blocks(*run).CopyLimit = limits.maxCopies;
    Blocks(*run).MemoryBudget = limits.blockMemory;
  }

  CliHooks hooks;
  TrackedFiles files;
  std::unique_ptr<Conversion> run;
};

// What converting one file printed: to standard error, and on success the
// line for standard output.
struct Outcome {
  bool ok = false;
  std::string errors;
};

// Converts one file. namePath: a failure is preceded by the source's path.
Outcome ConvertOne(Converter& c, const std::string& source, std::string target, bool namePath) {
  Outcome o;
  // A bare file name means the current directory.
  if (!HasSeparator(target)) target = "./" + target;
  if (source.size() > static_cast<std::size_t>(kMaxTextLength) ||
      target.size() > static_cast<std::size_t>(kMaxTextLength)) {
    if (namePath) o.errors += source + "\n";
    o.errors += "dxf2zrg: path longer than " + std::to_string(kMaxTextLength) + " characters\n";
    return o;
  }
  SetRunPaths(*c.run, source.c_str(), target.c_str());
  c.hooks.Start(source);
  o.ok = ConvertFile(*c.run);
  c.hooks.Finish();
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
    o.errors = job.source + "\ndxf2zrg: '" + job.target + "' is already converted from '" +
               earlier->second + "'\n";
    return o;
  }
  Outcome o = ConvertOne(c, job.source, job.target, true);
  if (o.ok) written.emplace(job.target, job.source);
  return o;
}

struct Batch {
  std::vector<Job> jobs;          // in name order
  std::vector<Outcome> outcomes;  // filled as the jobs finish
  std::vector<char> done;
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

void RunWorker(Batch& batch, CreatedFiles& created, const std::string& blockDir,
               const RunLimits& limits) {
  Converter c(created, false, limits);
  // A private directory whose path is too long for a run is not used: the
  // block files then go beside the targets, where names already taken are
  // stepped over.
  if (!c.run->paths.BlockDirOverride.Assign(blockDir)) c.run->paths.BlockDirOverride.Clear();
  WrittenTargets written;  // all drawings of one target are in one group
  for (;;) {
    const std::size_t g = batch.nextGroup.fetch_add(1);
    if (g >= batch.groups.size()) break;
    for (std::size_t i : batch.groups[g]) {
      Outcome o = ConvertJob(c, batch.jobs[i], written);
      std::lock_guard<std::mutex> lock(batch.mutex);
      batch.outcomes[i] = std::move(o);
      batch.done[i] = 1;
      batch.finished.notify_all();
    }
  }
}

struct BatchOptions {
  bool stopOnError = false;
  bool quiet = false;
  unsigned jobs = 1;
  RunLimits limits;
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
    return 1;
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

  // Stopping at the first failure in name order leaves the later files
  // untouched: only the serial run can promise that.
  std::size_t workers =
      options.stopOnError ? 1 : std::min<std::size_t>(options.jobs, batch.jobs.size());
  std::vector<std::string> blockDirs;
  for (std::size_t w = 0; workers > 1 && w < workers; ++w) {
    const std::string dir = MakePrivateBlockDir(created, targetDir);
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

  int failed = 0, converted = 0;
  if (workers <= 1) {
    Converter c(created, !options.quiet && ::isatty(STDERR_FILENO), options.limits);
    WrittenTargets written;
    for (const Job& job : batch.jobs) {
      const Outcome o = ConvertJob(c, job, written);
      Report(job, o, options.quiet, converted, failed);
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
    std::vector<std::thread> threads;
    for (const std::string& dir : blockDirs) {
      threads.emplace_back(RunWorker, std::ref(batch), std::ref(created), dir + "/",
                           std::cref(options.limits));
    }
    for (std::size_t i = 0; i < batch.jobs.size(); ++i) {
      Outcome o;
      {
        std::unique_lock<std::mutex> lock(batch.mutex);
        batch.finished.wait(lock, [&] { return batch.done[i] != 0; });
        o = std::move(batch.outcomes[i]);
      }
      Report(batch.jobs[i], o, options.quiet, converted, failed);
      std::fflush(stdout);
    }
    for (std::thread& t : threads) t.join();
    for (const std::string& dir : blockDirs) RemovePrivateBlockDir(created, dir);
  }
  if (!options.quiet) std::printf("%d converted, %d failed\n", converted, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace

int RunDxf2Zrg(int argc, char** argv) {
  CLI::App app{
      "Converts DXF drawings (R12 and older) into ZRG files.\n"
      "SOURCE TARGET converts one file; SOURCE_DIR TARGET_DIR converts every *.DXF file of\n"
      "SOURCE_DIR into TARGET_DIR, each named like its DXF file with the extension ZRG.",
      "dxf2zrg"};
  std::string source, target;
  BatchOptions options;
  options.jobs = std::max(1u, std::thread::hardware_concurrency());
  app.add_option("SOURCE", source, "DXF file, or a directory of DXF files")->required();
  app.add_option("TARGET", target, "ZRG file, or the directory for the ZRG files")->required();
  app.add_flag("-q,--quiet", options.quiet, "No progress and no list of converted files");
  app.add_flag("--stop-on-error", options.stopOnError,
               "Directory mode: stop at the first file that fails (converts one file at a time)");
  app.add_option("-j,--jobs", options.jobs,
                 "Directory mode: files converted side by side (default: the number of cores)")
      ->check(CLI::PositiveNumber);
  app.add_option("--max-records", options.limits.maxRecords,
                 "Stop a conversion that would write more than N records (default: no limit)")
      ->check(CLI::PositiveNumber);
  app.add_option("--max-copies", options.limits.maxCopies,
                 "Stop a conversion that would expand more than N block copies (default: " +
                     std::to_string(kDefaultCopyLimit) + ")")
      ->check(CLI::PositiveNumber);
  app.add_option("--block-memory", options.limits.blockMemory,
                 "Memory for the blocks kept decoded, e.g. 64M (default: 16M; 0: every copy "
                 "of a block is read from its block file)")
      ->check(CLI::Validator(
          [](std::string& size) {
            return size.find('-') == std::string::npos ? std::string()
                                                       : std::string("a size is not negative");
          },
          ""))
      ->transform(CLI::AsSizeValue(false));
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

  // Never freed: the signal thread may use it until the process ends.
  CreatedFiles& created = *new CreatedFiles;
  StartSignalWatch(created);
  if (IsDirectory(source)) return ConvertDirectory(created, source, target, options);
  Converter c(created, !options.quiet && ::isatty(STDERR_FILENO), options.limits);
  const Outcome o = ConvertOne(c, source, target, false);
  std::fputs(o.errors.c_str(), stderr);
  return o.ok ? 0 : 1;
}

}  // namespace dz
