// The command-line converter. Messages that the desktop program shows in
// alert boxes go to standard error, one text after the other, each followed
// by a line feed; nothing else goes there while a file converts, except a
// line counter on a terminal.
#include "tools/dxf2zrg/cli.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/convert_file.h"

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

bool HasSeparator(const std::string& path) { return path.find_first_of("/\\:") != std::string::npos; }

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
  return ext[0] == '.' && (ext[1] | 0x20) == 'd' && (ext[2] | 0x20) == 'x' && (ext[3] | 0x20) == 'f';
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Converts one file; prints its messages to standard error. True on success.
bool ConvertOne(Conversion& run, CliHooks& hooks, const std::string& source, std::string target,
                bool namePath) {
  // A bare file name means the current directory.
  if (!HasSeparator(target)) target = "./" + target;
  if (source.size() > static_cast<std::size_t>(kMaxTextLength) ||
      target.size() > static_cast<std::size_t>(kMaxTextLength)) {
    if (namePath) std::fprintf(stderr, "%s\n", source.c_str());
    std::fprintf(stderr, "dxf2zrg: path longer than %d characters\n", kMaxTextLength);
    return false;
  }
  SetRunPaths(run, source.c_str(), target.c_str());
  hooks.Start(source);
  const bool ok = ConvertFile(run);
  hooks.Finish();
  if (!ok) {
    if (namePath) std::fprintf(stderr, "%s\n", source.c_str());
    for (const std::string& m : hooks.messages()) std::fprintf(stderr, "%s\n", m.c_str());
  }
  return ok;
}

int ConvertDirectory(Conversion& run, CliHooks& hooks, const std::string& sourceDir,
                     const std::string& targetDir, bool stopOnError, bool quiet) {
  if (!IsDirectory(targetDir)) {
    std::fprintf(stderr, "dxf2zrg: '%s' is not a directory\n", targetDir.c_str());
    return 2;
  }
  std::vector<std::string> names;
  DIR* dir = ::opendir(sourceDir.c_str());
  if (!dir) {
    std::fprintf(stderr, "dxf2zrg: cannot read directory '%s': %s\n", sourceDir.c_str(), std::strerror(errno));
    return 1;
  }
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (HasDxfExtension(name) && IsRegularFile(JoinPath(sourceDir, name))) names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());

  int failed = 0, converted = 0;
  // Target names by the drawing that produced them: plan.DXF and plan.dxf
  // both give plan.ZRG, and the second must not replace the first.
  std::map<std::string, std::string> written;
  for (const std::string& name : names) {
    const std::string source = JoinPath(sourceDir, name);
    const std::string target = JoinPath(targetDir, name.substr(0, name.size() - 3) + "ZRG");
    if (auto earlier = written.find(target); earlier != written.end()) {
      std::fprintf(stderr, "%s\ndxf2zrg: '%s' is already converted from '%s'\n", source.c_str(),
                   target.c_str(), earlier->second.c_str());
      ++failed;
      if (stopOnError) break;
      continue;
    }
    if (ConvertOne(run, hooks, source, target, true)) {
      written.emplace(target, source);
      ++converted;
      if (!quiet) std::printf("%s -> %s\n", source.c_str(), target.c_str());
    } else {
      ++failed;
      if (stopOnError) break;
    }
  }
  if (!quiet) std::printf("%d converted, %d failed\n", converted, failed);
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
  bool quiet = false, stopOnError = false;
  app.add_option("SOURCE", source, "DXF file, or a directory of DXF files")->required();
  app.add_option("TARGET", target, "ZRG file, or the directory for the ZRG files")->required();
  app.add_flag("-q,--quiet", quiet, "No progress and no list of converted files");
  app.add_flag("--stop-on-error", stopOnError, "Directory mode: stop at the first file that fails");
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

  CliHooks hooks(!quiet && ::isatty(STDERR_FILENO));
  auto run = std::make_unique<Conversion>(hooks, SystemFiles());
  if (IsDirectory(source)) return ConvertDirectory(*run, hooks, source, target, stopOnError, quiet);
  return ConvertOne(*run, hooks, source, target, false) ? 0 : 1;
}

}  // namespace dz
