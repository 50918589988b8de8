// dxf_zrg: the desktop converter. Takes an optional start directory, in DOS
// form ("d:\plans") or as a Linux path ("/home/me/plans").
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "platform/window.h"
#include "shell/main_window.h"

int main(int argc, char** argv) {
  try {
    if (!dz::InitPlatform(dz::Backend::X11)) {
      std::fprintf(stderr, "dxf_zrg: cannot open the X display\n");
      return 1;
    }
    std::string start = argc > 1 ? argv[1] : "";
    const bool dosForm = start.size() >= 2 && start[1] == ':';
    if (!start.empty() && !dosForm) {
      std::string dos;
      std::error_code error;
      const std::string native = std::filesystem::absolute(start, error).string();
      if (error || !dz::DosPathFromNative(native.c_str(), &dos)) {
        std::fprintf(stderr, "dxf_zrg: %s is not on a mapped drive\n", start.c_str());
        return 1;
      }
      start = dos;
    }
    const int code = dz::ShellMain(start.c_str(), dz::SW_SHOWNORMAL);
    dz::ShutdownPlatform();
    return code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dxf_zrg: internal error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "dxf_zrg: internal error\n");
  }
  return 3;
}
