// End to end: the demo as a real X11 program under its own Xvfb, driven by
// xdotool, its picture saved when OK is pressed.
#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "headless_fixture.h"

extern char** environ;

namespace dz {
namespace {

bool OnPath(const char* program) {
  std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& display, int outFd,
            const posix_spawn_file_actions_t* extra = nullptr) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) envStore.emplace_back(*e);
  if (!display.empty()) envStore.push_back("DISPLAY=" + display);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (extra) actions = *extra;
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  if (!extra) posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for a child, killing it after about 30 s so that a broken run fails
// instead of hanging the suite.
int WaitFor(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 300; ++i) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::usleep(100 * 1000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

std::string RunCommand(const std::string& display, const std::string& command) {
  std::string full = "DISPLAY=" + display + " " + command;
  FILE* p = ::popen(full.c_str(), "r");
  if (!p) return {};
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  ::pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

class XvfbServer {
 public:
  // Starts Xvfb on a display number it picks itself (-displayfd).
  bool Start() {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                     "-screen",   "0",          "1024x768x24",
                                     "-nolisten", "tcp"};
    pid_ = Spawn(args, "", -1, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (pid_ < 0) {
      ::close(fds[0]);
      return false;
    }
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return false;
    display_ = ":" + number;
    return true;
  }
  ~XvfbServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status;
      ::waitpid(pid_, &status, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

TEST(XvfbDemo, TypingClickingAndEnterInTheRealDemoDialog) {
  if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  XvfbServer server;
  ASSERT_TRUE(server.Start());
  const std::string& display = server.display();

  std::filesystem::path dir =
      std::filesystem::path(testing::TempDir()) / ("xvfb_demo_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string png = (dir / "dialog.png").string();
  std::string outPath = (dir / "out.txt").string();
  int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(out, 0);
  pid_t demo = Spawn({DZ_PLATFORM_DEMO, "--dialog", "--png", png}, display, out);
  ::close(out);
  ASSERT_GT(demo, 0);

  std::string window = RunCommand(display, "xdotool search --sync --name 'Demo dialog'");
  ASSERT_FALSE(window.empty());
  // The caption is a Latin-1 text; the X window is named in UTF-8.
  EXPECT_EQ(RunCommand(display, "xdotool getwindowname " + window),
            "Demo dialog \xC2\xB7 \xC2\xAE");
  RunCommand(display, "xdotool windowfocus --sync " + window);
  RunCommand(display, "xdotool type --delay 20 'Hello World'");
  // The list sits at (4, 56) dialog units: click its first row.
  ASSERT_TRUE(InitPlatform(Backend::Headless));
  Size base = GetDialogBaseUnits();
  ShutdownPlatform();
  int listX = 4 * base.cx / 4 + 10, listY = 56 * base.cy / 8 + 1 + base.cy / 2;
  RunCommand(display, "xdotool mousemove --window " + window + " " + std::to_string(listX) + " " +
                          std::to_string(listY) + " click 1");
  RunCommand(display, "xdotool key Down key Return");
  ASSERT_EQ(WaitFor(demo), 0);

  std::ifstream in(outPath);
  std::stringstream text;
  text << in.rdbuf();
  std::string printed = text.str();
  EXPECT_NE(printed.find("result 1\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("name hello world\n"), std::string::npos) << printed;
  // The click selects "Apple", the arrow moves on to "banana": two notifications.
  EXPECT_NE(printed.find("event command 10 1\nevent command 10 1\nevent command 1 0\n"),
            std::string::npos)
      << printed;

  cairo_surface_t* shot = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(shot), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(shot), 184 * base.cx / 4);
  EXPECT_EQ(cairo_image_surface_get_height(shot), 132 * base.cy / 8);
  // The default button's thick frame: two black columns at OK's left edge.
  cairo_surface_flush(shot);
  auto* data = cairo_image_surface_get_data(shot);
  int stride = cairo_image_surface_get_stride(shot);
  int okX = 136 * base.cx / 4, okY = 84 * base.cy / 8 + 6 * base.cy / 8;
  auto pixel = [&](int x, int y) {
    return reinterpret_cast<std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
  };
  EXPECT_EQ(pixel(okX, okY), 0u);
  EXPECT_EQ(pixel(okX + 1, okY), 0u);
  cairo_surface_destroy(shot);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dz
