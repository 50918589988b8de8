// Takes the pictures of the desktop program for the documentation: the main
// window and each dialog, drawn by the headless window system.
//   dz_shell_screenshots OUTPUT_DIR
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/window.h"
#include "resources/templates.h"
#include "shell/main_window.h"

namespace {

void Save(const std::string& dir, const char* name) {
  const std::string path = dir + "/" + name;
  dz::HeadlessCall([path] {
    if (!dz::SaveWindowPng(dz::GetActiveWindow(), path.c_str()))
      std::fprintf(stderr, "cannot save %s\n", path.c_str());
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dz_shell_screenshots OUTPUT_DIR\n");
    return 2;
  }
  const std::string out = std::filesystem::absolute(argv[1]).string();
  char pattern[] = "/tmp/dz_screens_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string root = pattern;
  std::filesystem::create_directories(root + "/plans/details");
  for (const char* name : {"plan.dxf", "site.dxf", "Floor plan v2.dxf", "notes.txt"})
    std::ofstream(root + "/plans/" + name) << "  0\nSECTION\n  2\nENTITIES\n  0\nEOF\n";
  // A drawing that converts long enough for the box with Stop to appear.
  {
    std::ofstream big(root + "/plans/Section A-A.dxf");
    big << "  0\nSECTION\n  2\nENTITIES\n";
    for (int i = 0; i < 20000; ++i) big << "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n";
    big << "  0\nENDSEC\n  0\nEOF\n";
  }

  // A fixed date for the info dialog's picture.
  setenv("TZ", "UTC", 1);
  tzset();
  const utimbuf stamp{763049100, 763049100};  // Monday, March 7 1994, 14:05
  utime((root + "/plans/plan.dxf").c_str(), &stamp);

  if (!dz::InitPlatform(dz::Backend::Headless)) return 1;
  dz::MapDrive('c', root.c_str());
  dz::ShellState shell;
  dz::HeadlessTick(250);
  Save(out, "shell_main.png");
  dz::HeadlessKey(dz::VK_F2);
  Save(out, "shell_select_file.png");
  dz::HeadlessType("plan");
  dz::HeadlessClickItem(dz::kIdInfo);
  Save(out, "shell_file_info.png");
  dz::HeadlessKey(dz::VK_RETURN);
  dz::HeadlessType("missing");
  dz::HeadlessKey(dz::VK_RETURN);
  Save(out, "shell_alert.png");
  dz::HeadlessKey(dz::VK_RETURN);
  dz::HeadlessKey(dz::VK_ESCAPE);
  dz::HeadlessKey(static_cast<dz::VirtualKey>('F'), dz::kModAlt);
  dz::HeadlessKey(static_cast<dz::VirtualKey>('A'));
  Save(out, "shell_about.png");
  dz::HeadlessKey(dz::VK_RETURN);
  // The progress box, once a conversion has run for a moment; each reading
  // of the clock moves it on as time passes for real.
  dz::HeadlessKey(dz::VK_F2);
  dz::HeadlessType("Section A-A");
  dz::HeadlessKey(dz::VK_RETURN);
  dz::HeadlessCall([] { dz::HeadlessSetClockSpeed(10); });
  dz::HeadlessKey(dz::VK_RETURN);
  std::function<void()> saveBox = [&] {
    if (shell.ProgressBox == dz::kNoWindow) return dz::HeadlessWhileBusy(saveBox);
    dz::SaveWindowPng(shell.ProgressBox, (out + "/shell_progress.png").c_str());
    dz::HeadlessKey(dz::VK_ESCAPE);
  };
  dz::HeadlessWhileBusy(saveBox);
  dz::HeadlessCall([] { dz::HeadlessSetClockSpeed(0); });
  dz::HeadlessKey(dz::VK_F4, dz::kModAlt);
  const int code = dz::RunShell(shell, "c:\\plans", dz::SW_SHOWNORMAL);
  dz::ShutdownPlatform();
  std::filesystem::remove_all(root);
  return code;
}
