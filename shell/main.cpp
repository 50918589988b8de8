// dxf_zrg: the desktop converter. Takes an optional start directory, in DOS
// form ("d:\plans") or as a Linux path ("/home/me/plans"), or DXF files to
// convert.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/window.h"
#include "shell/command_line.h"
#include "shell/main_window.h"

int main(int argc, char** argv) {
  try {
    std::vector<std::string> args;
    int code = 0;
    if (!dz::ParseCommandLine(argc, argv, &args, &code)) return code;
    if (!dz::InitPlatform(dz::Backend::X11)) {
      std::fprintf(stderr, "dxf_zrg: cannot open the X display\n");
      return 1;
    }
    dz::ShellStart start;
    std::string error;
    if (!dz::StartFromPaths(args, &start, &error, &code)) {
      if (code == 2)
        std::fprintf(stderr, "dxf_zrg: %s (try 'dxf_zrg --help')\n", error.c_str());
      else
        std::fprintf(stderr, "dxf_zrg: %s\n", error.c_str());
      dz::ShutdownPlatform();
      return code;
    }
    bool otherInstance = false;
    code = dz::ShellMain(start, dz::SW_SHOWNORMAL, &otherInstance);
    if (otherInstance) std::fprintf(stderr, "dxf_zrg: already running; its window is raised\n");
    dz::ShutdownPlatform();
    return code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dxf_zrg: internal error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "dxf_zrg: internal error\n");
  }
  return 3;
}
