// dxf_zrg's command line.
#include "shell/command_line.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>

#include "platform/window.h"

namespace dz {
namespace {

enum class Kind { Missing, Directory, File };

Kind KindOf(const std::string& native) {
  struct stat st;
  if (::stat(native.c_str(), &st) != 0) return Kind::Missing;
  return S_ISDIR(st.st_mode) ? Kind::Directory : Kind::File;
}

bool IsDosForm(const std::string& path) {
  return path.size() >= 2 && path[1] == ':';
}

}  // namespace

bool ParseCommandLine(int argc, char** argv, std::vector<std::string>* args, int* exitCode) {
  CLI::App app{
      "The DXF-->ZRG converter as a desktop program (X11).\n"
      "START is the directory its file dialogs open in, as a Linux path or in DOS form\n"
      "(c:\\plans, where c: is /). DXF files given instead are converted one after the\n"
      "other, each once its ZRG file has been chosen. A second start raises the window\n"
      "of the one running and hands it the files.",
      "dxf_zrg"};
  app.add_option("START", *args, "A start directory, or DXF files to convert");
  app.set_version_flag("--version", std::string("dxf_zrg ") + DZ_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    *exitCode = app.exit(e);
    return false;
  } catch (const CLI::CallForVersion& e) {
    *exitCode = app.exit(e);
    return false;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "dxf_zrg: %s (try 'dxf_zrg --help')\n", e.what());
    *exitCode = 2;
    return false;
  }
  return true;
}

bool StartFromPaths(const std::vector<std::string>& args, ShellStart* start, std::string* error,
                    int* exitCode) {
  *start = ShellStart{};
  *exitCode = 1;
  int directories = 0;
  for (const std::string& arg : args) {
    std::string dos, native;
    if (IsDosForm(arg)) {
      // A start directory in DOS form is taken as written (the dialogs fall
      // back to c:\ when it cannot be listed); a file is looked for.
      if (NativePath(arg.c_str(), &native) && KindOf(native) == Kind::File) {
        FullDosPath(arg.c_str(), &dos);
        start->files.push_back(dos);
      } else {
        start->directory = arg;
        ++directories;
      }
      continue;
    }
    std::error_code failed;
    native = std::filesystem::absolute(arg, failed).string();
    const Kind kind = failed ? Kind::Missing : KindOf(native);
    if (kind == Kind::Missing) {
      *error = "'" + arg + "' does not exist";
      return false;
    }
    if (!DosPathFromNative(native.c_str(), &dos)) {
      *error = "'" + arg + "' is not on a mapped drive";
      return false;
    }
    if (kind == Kind::Directory) {
      start->directory = dos;
      ++directories;
    } else {
      start->files.push_back(dos);
    }
  }
  if (directories > 1 || (directories > 0 && !start->files.empty())) {
    *error = "give one start directory, or DXF files, not both";
    *exitCode = 2;
    return false;
  }
  // The files' dialogs open in the directory of the first of them.
  if (!start->files.empty()) {
    const std::string& first = start->files.front();
    start->directory = first.substr(0, first.rfind('\\') + 1);
  }
  return true;
}

}  // namespace dz
