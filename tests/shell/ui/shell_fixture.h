// A headless window system with drive c: mapped onto a scratch directory,
// for driving the desktop program as a user would.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/window.h"

namespace dz::test {

class HeadlessShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dz_shell_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    ASSERT_TRUE(InitPlatform(Backend::Headless));
    MapDrive('c', root_.c_str());
  }
  void TearDown() override {
    ShutdownPlatform();
    std::filesystem::remove_all(root_);
  }
  // A fresh window system on the same scratch drive, for a test that runs
  // the program more than once.
  void RestartPlatform() {
    ShutdownPlatform();
    ASSERT_TRUE(InitPlatform(Backend::Headless));
    MapDrive('c', root_.c_str());
  }

  std::string Native(const std::string& relative) const { return root_ + "/" + relative; }
  void Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(Native(relative)).parent_path());
    std::ofstream(Native(relative), std::ios::binary) << bytes;
  }
  void MakeDir(const std::string& relative) const {
    std::filesystem::create_directories(Native(relative));
  }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(Native(relative));
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(Native(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The names in a directory, sorted.
  std::vector<std::string> Names(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Native(relative)))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Steps run in order, each when the program waits for input.
  static void Check(std::function<void()> f) { HeadlessCall(std::move(f)); }
  static WindowHandle Active() { return GetActiveWindow(); }

  std::string root_;
};

// The smallest drawing that converts: one LINE.
inline std::string OneLineDxf() {
  return "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n"
         "  0\nENDSEC\n  0\nEOF\n";
}

// A drawing that takes a while: a block DOOR of ten LINEs, then lines LINEs
// and one INSERT of DOOR in an array of cells x cells copies.
inline std::string LongDxf(int lines, int cells) {
  std::string dxf =
      "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nDOOR\n 70\n0\n"
      " 10\n0\n 20\n0\n";
  for (int i = 0; i < 10; ++i)
    dxf += "  0\nLINE\n  8\n0\n 10\n" + std::to_string(i) + "\n 20\n0\n 11\n1\n 21\n1\n";
  dxf += "  0\nENDBLK\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
  for (int i = 0; i < lines; ++i)
    dxf += "  0\nLINE\n  8\n0\n 10\n" + std::to_string(i) + "\n 20\n0\n 11\n1\n 21\n1\n";
  if (cells > 0)
    dxf += "  0\nINSERT\n  8\n0\n  2\nDOOR\n 10\n0\n 20\n0\n 70\n" + std::to_string(cells) +
           "\n 71\n" + std::to_string(cells) + "\n 44\n5\n 45\n5\n";
  return dxf + "  0\nENDSEC\n  0\nEOF\n";
}

}  // namespace dz::test
