// The real program under Xvfb, driven with xdotool, without a window manager
// and under openbox where it is installed: a long name with blanks typed, a
// typed Linux path, the converted drawing on the screen (also once a box over
// it has gone), the File popup below the menu bar and About where it is
// aimed at, Escape during a long conversion, and a second start handing its
// file to the first. Skipped where the X tools are missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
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

pid_t Spawn(const std::vector<std::string>& args, const std::string& display = "",
            bool quiet = false) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    if (quiet) {
      if (FILE* null = std::freopen("/dev/null", "w", stderr)) (void)null;
      if (FILE* null = std::freopen("/dev/null", "w", stdout)) (void)null;
    }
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

int Shell(const std::string& command) {
  return std::system(command.c_str());
}

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    ::pclose(p);
  }
  return out;
}

// A screenshot of the whole screen (xwd's format: a big-endian header, then
// 32-bit pixels in the server's byte order).
class Screenshot {
 public:
  bool Take(const std::string& display, const std::string& path) {
    if (Shell("xwd -root -silent -display " + display + " -out " + path) != 0) return false;
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes_.size() < 100) return false;
    width_ = static_cast<int>(Field(16));
    height_ = static_cast<int>(Field(20));
    lsbFirst_ = Field(28) == 0;
    bytesPerLine_ = Field(48);
    pixels_ = Field(0) + 12 * Field(76);
    return Field(44) == 32 &&
           pixels_ + bytesPerLine_ * static_cast<std::size_t>(height_) <= bytes_.size();
  }
  // 0xRRGGBB
  std::uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFFFFFFFF;
    const std::size_t at =
        pixels_ + bytesPerLine_ * static_cast<std::size_t>(y) + 4 * static_cast<std::size_t>(x);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const auto b = static_cast<unsigned char>(bytes_[at + static_cast<std::size_t>(i)]);
      v = lsbFirst_ ? v | (std::uint32_t{b} << (8 * i)) : (v << 8) | b;
    }
    return v & 0xFFFFFF;
  }

 private:
  std::size_t Field(std::size_t at) const {
    std::size_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes_[at + i]);
    return v;
  }
  std::string bytes_;
  int width_ = 0, height_ = 0;
  bool lsbFirst_ = true;
  std::size_t bytesPerLine_ = 0, pixels_ = 0;
};

// Seconds of work that write little: a block of one LINE and a thousand
// entities that are not converted, in an array of 500 by 500 copies. (Copies
// that write nothing at all would end at once: an array stops making copies
// once one has left nothing behind.)
std::string SlowDxf() {
  std::string dxf =
      "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nFACES\n 70\n0\n 10\n0\n 20\n0\n"
      "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n";
  for (int i = 0; i < 1000; ++i)
    dxf += "  0\n3DFACE\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n0\n 31\n0\n";
  return dxf +
         "  0\nENDBLK\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nINSERT\n  8\n0\n  2\nFACES\n"
         " 10\n0\n 20\n0\n 70\n500\n 71\n500\n 44\n1\n 45\n1\n  0\nENDSEC\n  0\nEOF\n";
}

class XvfbEndToEnd : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "xwininfo", "xprop"})
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is missing";
    windowManager_ = GetParam();
    if (!windowManager_.empty() && !OnPath(windowManager_.c_str()))
      GTEST_SKIP() << windowManager_ << " is missing";
    // Xvfb picks a free display itself and names it on a pipe, so that
    // tests running side by side never take the same one. A server that
    // lost its display to another one starting at the same moment does not
    // answer: it is stopped and another is started.
    for (int attempt = 0; attempt < 3 && display_.empty(); ++attempt) {
      int fds[2];
      ASSERT_EQ(::pipe(fds), 0);
      server_ = fork();
      if (server_ == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        _exit(127);
      }
      ::close(fds[1]);
      std::string number;
      char c = 0;
      while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
      ::close(fds[0]);
      if (!number.empty() && WaitFor([&] {
            return Shell("DISPLAY=:" + number + " xprop -root >/dev/null 2>&1") == 0;
          }))
        display_ = ":" + number;
      else {
        Stop(server_);
        server_ = -1;
      }
    }
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    if (!windowManager_.empty()) {
      manager_ = Spawn({windowManager_}, display_, true);
      // Running once it has told the root window so.
      ASSERT_TRUE(WaitFor([&] {
        return Output("DISPLAY=" + display_ + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null")
                   .find("window id") != std::string::npos;
      }));
    }
    char pattern[] = "/tmp/dz_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    Stop(program_);
    Stop(manager_);
    Stop(server_);
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  std::string X() const { return "DISPLAY=" + display_ + " xdotool "; }
  // Waits for a window with this title and gives it the keyboard (nobody
  // else does without a window manager).
  bool Focus(const std::string& title) {
    const std::string search = X() + "search --name '" + title + "'";
    if (!WaitFor([&] { return Shell(search + " >/dev/null 2>&1") == 0; })) return false;
    Shell(search + " windowfocus --sync >/dev/null 2>&1");
    return true;
  }
  bool Gone(const std::string& title) {
    return WaitFor(
        [&] { return Shell(X() + "search --name '" + title + "' >/dev/null 2>&1") != 0; });
  }
  void Type(const std::string& text) { Shell(X() + "type --delay 10 '" + text + "'"); }
  void Key(const std::string& key) { Shell(X() + "key " + key); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ + "/" + name); }
  bool Converted(const std::string& name) {
    return WaitFor(
        [&] { return Exists(name) && std::filesystem::file_size(dir_ + "/" + name) == 922; });
  }
  // F2, the name typed, Enter, and Enter in the target dialog.
  bool ConvertWithF2(const std::string& name) {
    if (!Focus("DXF-->ZRG")) return false;
    Key("F2");
    if (!Focus("Select source file")) return false;
    Type(name);
    Key("Return");
    if (!Focus("Select target file")) return false;
    Key("Return");
    return true;
  }
  // The main window's place on the screen and its size, menu bar included.
  bool ClientOrigin(int* x, int* y, int* width = nullptr, int* height = nullptr) {
    const std::string id = Output(X() + "search --name 'DXF-->ZRG' | head -1");
    const std::string info = Output("DISPLAY=" + display_ + " xwininfo -id " + id);
    const std::size_t ax = info.find("Absolute upper-left X:"),
                      ay = info.find("Absolute upper-left Y:"), aw = info.find("  Width:"),
                      ah = info.find("  Height:");
    if (ax == std::string::npos || ay == std::string::npos || aw == std::string::npos ||
        ah == std::string::npos)
      return false;
    *x = std::atoi(info.c_str() + ax + 22);
    *y = std::atoi(info.c_str() + ay + 22);
    if (width) *width = std::atoi(info.c_str() + aw + 8);
    if (height) *height = std::atoi(info.c_str() + ah + 9);
    return true;
  }
  // Whether the screen shows the drawing of a line from corner to corner in
  // the main window: ink in the middle of the panel below the logo, white
  // beside it, gray outside the panel.
  bool ShowsDiagonal(int row) {
    int x = 0, y = 0, width = 0, height = 0;
    Screenshot shot;
    if (!ClientOrigin(&x, &y, &width, &height) || !shot.Take(display_, dir_ + "/screen.xwd"))
      return false;
    const int bar = row + 4, client = height - bar;
    const int top = y + bar + 69 + row + 8, bottom = y + bar + client - 3 * row - 11;
    const int middleX = x + width / 2, middleY = (top + bottom) / 2;
    bool ink = false;
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx)
        if ((shot.At(middleX + dx, middleY + dy) & 0xFF) < 0x80) ink = true;
    return ink && shot.At(x + 16 + 8, middleY) == 0xFFFFFFu && shot.At(x + 8, middleY) == 0xC0C0C0u;
  }

  std::string windowManager_, display_, dir_;
  pid_t server_ = -1, manager_ = -1, program_ = -1;
};

TEST_P(XvfbEndToEnd, ConvertsStopsAndAnswersAsAUserExpects) {
  std::ofstream(dir_ + "/plan.dxf") << OneLineDxf();
  std::ofstream(dir_ + "/floor plan v2.dxf") << OneLineDxf();
  std::ofstream(dir_ + "/slow.dxf") << SlowDxf();
  program_ = Spawn({DZ_DXF_ZRG, dir_}, display_);
  ASSERT_TRUE(Focus("DXF-->ZRG"));

  // A long name with blanks, typed: the target keeps it.
  ASSERT_TRUE(ConvertWithF2("floor plan v2"));
  EXPECT_TRUE(Converted("floor plan v2.ZRG"));

  // A typed Linux path in the source dialog; the drawing is shown.
  ASSERT_TRUE(InitPlatform(Backend::Headless));
  const int row = GetDialogBaseUnits().cy;  // the system font's height
  ShutdownPlatform();
  ASSERT_TRUE(ConvertWithF2(dir_ + "/plan.dxf"));
  EXPECT_TRUE(Converted("plan.ZRG"));
  EXPECT_TRUE(WaitFor([&] { return ShowsDiagonal(row); })) << "the drawing below the logo";

  // The File popup opens below the menu bar, and aiming at About hits it.
  ASSERT_TRUE(Focus("DXF-->ZRG"));
  int x = 0, y = 0;
  ASSERT_TRUE(ClientOrigin(&x, &y));
  const int bar = row + 4, item = row + 2;
  Shell(X() + "mousemove " + std::to_string(x + 15) + " " + std::to_string(y + bar / 2) +
        " click 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Screenshot shot;
  ASSERT_TRUE(shot.Take(display_, dir_ + "/screen.xwd"));
  EXPECT_EQ(shot.At(x + 3, y + 3), 0x000080u) << "the open File item is shown in the bar";
  EXPECT_EQ(shot.At(x + 3, y + bar + 4), 0xFFFFFFu) << "the popup lies right below the bar";
  const int aboutY = y + bar - 1 + 2 + 3 * item + 8 + item / 2;
  Shell(X() + "mousemove " + std::to_string(x + 40) + " " + std::to_string(aboutY) + " click 1");
  EXPECT_TRUE(Focus("Version 1.30"));
  Key("Escape");
  EXPECT_TRUE(Gone("Version 1.30"));
  // The box lay over the drawing's middle: uncovered, the drawing is there.
  EXPECT_TRUE(WaitFor([&] { return ShowsDiagonal(row); })) << "the drawing after the box";

  // Escape during a long conversion: nothing of it stays behind, and the
  // program goes on answering.
  ASSERT_TRUE(ConvertWithF2("slow"));
  EXPECT_TRUE(Focus("^Converting$")) << "the box with Stop appears";
  Key("Escape");
  EXPECT_TRUE(Gone("^Converting$"));
  EXPECT_FALSE(Exists("slow.ZRG"));
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    EXPECT_NE(e.path().extension(), ".BLK") << e.path();
  ASSERT_TRUE(Focus("DXF-->ZRG"));
  Key("F2");
  EXPECT_TRUE(Focus("Select source file"));
  Key("Escape");

  // A second start raises the first, which asks for the target of its file.
  std::filesystem::remove(dir_ + "/plan.ZRG");
  const pid_t second = Spawn({DZ_DXF_ZRG, dir_ + "/plan.dxf"}, display_);
  int status = -1;
  waitpid(second, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(Focus("Select target file"));
  Key("Return");
  EXPECT_TRUE(Converted("plan.ZRG"));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, XvfbEndToEnd, testing::Values("", "openbox"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(*info.param ? info.param : "none");
                         });

}  // namespace
}  // namespace dz::test
