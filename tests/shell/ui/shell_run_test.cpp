// The desktop program's conversions on DOS paths: the paths are mapped to
// Linux paths once, when the run starts, and the run keeps to them.
#include "shell/shell_run.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/hooks.h"
#include "ui/shell_fixture.h"

namespace dz::test {
namespace {

// Makes a directory as soon as the run reads the drawing.
class MakeDirectoryWhileRunning final : public Hooks {
 public:
  explicit MakeDirectoryWhileRunning(std::string path) : path_(std::move(path)) {}
  void ShowMessage(const char* text) override { messages.emplace_back(text); }
  void KeepCounterAlive(int32_t) override {
    if (!path_.empty()) ::mkdir(path_.c_str(), 0700);
    path_.clear();
  }
  std::vector<std::string> messages;

 private:
  std::string path_;
};

// c:\plans\ names Plans/ until a directory named exactly plans/ appears,
// which it names from then on: the run started on Plans/ stays there, with
// its block files and its target.
TEST_F(HeadlessShellTest, ADirectoryThatAppearsWhileARunGoesChangesNothing) {
  MakeDir("Plans");
  std::string dxf =
      "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nB\n 70\n0\n 10\n0\n 20\n0\n"
      "  0\nPOINT\n  8\n0\n 10\n0\n 20\n0\n  0\nENDBLK\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
  for (int i = 0; i < 40; ++i) dxf += "  0\nINSERT\n  8\n0\n  2\nB\n 10\n0\n 20\n0\n";
  Write("Plans/IN.DXF", dxf + "  0\nENDSEC\n  0\nEOF\n");
  MakeDirectoryWhileRunning hooks(Native("plans"));
  ShellConversion conversion(hooks);
  EXPECT_TRUE(conversion.Convert("c:\\plans\\IN.DXF", "c:\\plans\\OUT.ZRG"))
      << (hooks.messages.empty() ? "" : hooks.messages.back());
  EXPECT_EQ(Names("Plans"), (std::vector<std::string>{"IN.DXF", "OUT.ZRG"}));
  EXPECT_EQ(Names("plans"), std::vector<std::string>{});
  EXPECT_EQ(Read("Plans/OUT.ZRG").size(), 796u + 40 * 126);
}

}  // namespace
}  // namespace dz::test
