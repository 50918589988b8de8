// The bash completion: in a directory with drawings, ZRG files, other files
// and a subdirectory, each position of each program offers what it takes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/process_support.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

// The completions that bash offers for the words of the line, the last one
// being completed, in the directory dir.
std::vector<std::string> Complete(const std::string& dir, const std::vector<std::string>& words) {
  std::string script =
      "source " + std::string(DZ_SOURCE_DIR) + "/tools/completions/dxf2zrg.bash\nCOMP_WORDS=(";
  for (const std::string& w : words) script += "'" + w + "' ";
  script +=
      ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) + "\nfn=$(complete -p " + words[0] +
      " | sed 's/.*-F \\([^ ]*\\).*/\\1/')\n$fn\nprintf '%s\\n' \"${COMPREPLY[@]}\" | sort -u\n";
  const ProcessResult r = RunProgram("/bin/bash", {"--norc", "-c", script}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

TEST(BashCompletion, OffersOptionsAndTheRightFiles) {
  ScratchDir dir;
  for (const char* name : {"plan.dxf", "HOUSE.DXF", "plan.zrg", "OLD.ZRG", "notes.txt"})
    WriteFile(dir.File(name), "");
  ::mkdir(dir.File("sub").c_str(), 0755);
  using Words = std::vector<std::string>;
  struct Case {
    Words line;
    Words offered;
  };
  const Case cases[] = {
      {{"dxf2zrg", ""}, {"HOUSE.DXF", "plan.dxf", "sub"}},
      {{"dxf2zrg", "p"}, {"plan.dxf"}},
      {{"dxf2zrg", "plan.dxf", ""}, {"OLD.ZRG", "plan.zrg", "sub"}},
      {{"dxf2zrg", "-q", "-j", "2", "plan.dxf", ""}, {"OLD.ZRG", "plan.zrg", "sub"}},
      {{"dxf2zrg", "plan.dxf", "plan.zrg", ""}, {}},
      {{"dxf2zrg", "--s"}, {"--stop-on-error"}},
      {{"dxf2zrg", "--max-records", ""}, {}},
      {{"dxf2zrg", "-j", "x"}, {}},  // numbers only
      {{"dxf2zrg", "--"},
       {"--help", "--jobs", "--max-records", "--quiet", "--stop-on-error", "--version"}},
      {{"zrg", ""}, {"--help", "--version", "-h", "check", "dump"}},
      {{"zrg", "dump", ""}, {"OLD.ZRG", "plan.zrg", "sub"}},
      {{"zrg", "dump", "--"}, {"--help", "--json"}},
      {{"zrg", "check", "plan.zrg", ""}, {"OLD.ZRG", "plan.zrg", "sub"}},
      {{"dxf_zrg", ""}, {"HOUSE.DXF", "plan.dxf", "sub"}},
      {{"dxf_zrg", "--"}, {"--help", "--version"}},
      {{"dxf_zrg", "plan.dxf", ""}, {}},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& w : c.line) line += w + " ";
    SCOPED_TRACE(line);
    EXPECT_EQ(Complete(dir.path(), c.line), c.offered);
  }
}

}  // namespace
}  // namespace dz::test
