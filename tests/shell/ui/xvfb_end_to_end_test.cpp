// The real program under Xvfb, driven with xdotool: F2, the name, Enter,
// Enter, and a ZRG file appears. Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "ui/shell_fixture.h"

namespace dz::test {
namespace {

bool OnPath(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& display = "") {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Polls until the condition holds or about ten seconds have passed.
template <typename F>
bool WaitFor(F condition) {
  for (int i = 0; i < 100; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return condition();
}

std::string SocketOf(int number) {
  std::string path = "/tmp/.X11-unix/X";
  path += std::to_string(number);
  return path;
}

int Shell(const std::string& command) {
  return std::system(command.c_str());
}

TEST(XvfbEndToEnd, ConvertsADrawingThroughTheRealDialogs) {
  if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is missing";
  int number = 90;
  while (std::filesystem::exists(SocketOf(number))) ++number;
  std::string display = ":";
  display += std::to_string(number);
  const pid_t server = Spawn({"Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(SocketOf(number)); }));

  char pattern[] = "/tmp/dz_e2e_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  std::ofstream(dir + "/plan.dxf") << OneLineDxf();

  const pid_t program = Spawn({DZ_DXF_ZRG, dir}, display);
  std::string x = "DISPLAY=";
  x += display;
  x += " xdotool ";
  const bool shown =
      WaitFor([&] { return Shell(x + "search --name 'DXF-->ZRG' >/dev/null 2>&1") == 0; });
  // Without a window manager the focus is set by hand, window by window.
  auto focus = [&](const char* title) {
    const std::string search = x + "search --name '" + title + "'";
    WaitFor([&] { return Shell(search + " >/dev/null 2>&1") == 0; });
    Shell(search + " windowfocus --sync >/dev/null 2>&1");
  };
  if (shown) {
    focus("DXF-->ZRG");
    Shell(x + "key F2");
    focus("Select source file");
    Shell(x + "type plan");
    Shell(x + "key Return");
    focus("Select target file");
    Shell(x + "key Return");
  }
  const bool converted = WaitFor([&] {
    return std::filesystem::exists(dir + "/plan.ZRG") &&
           std::filesystem::file_size(dir + "/plan.ZRG") == 922;
  });
  // The screen shows the main window: its light-grey face is in the picture.
  bool screenshot = true;
  if (OnPath("xwd")) {
    const std::string picture = dir + "/screen.xwd";
    std::string command = "xwd -root -silent -display ";
    command += display;
    command += " -out ";
    command += picture;
    Shell(command);
    std::ifstream in(picture, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    screenshot = bytes.find(std::string("\xC0\xC0\xC0", 3)) != std::string::npos;
  }

  Stop(program);
  Stop(server);
  std::filesystem::remove_all(dir);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(converted);
  EXPECT_TRUE(screenshot);
}

}  // namespace
}  // namespace dz::test
