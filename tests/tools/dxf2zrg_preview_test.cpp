// dxf2zrg --preview: the converted drawing drawn right after the conversion.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/process_support.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

TEST(Dxf2ZrgPreview, DrawsTheConvertedFileOrSaysWhyNot) {
  ScratchDir dir;
  WriteFile(dir.File("plan.dxf"),
            EntitiesOnly({{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}}));
  WriteFile(dir.File("bad.dxf"), EntitiesOnly({{0, "LINE"}, {8, "0"}, {10, "1"}}));
  ::mkdir(dir.File("drawings").c_str(), 0755);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;      // expected part of standard error ("" for nothing)
    const char* picture;  // written ("" for none)
    bool converted;       // plan.zrg written
  };
  const Case cases[] = {
      {{"plan.dxf", "plan.zrg", "--preview", "plan.png"}, 0, "", "plan.png", true},
      {{"plan.dxf", "plan.zrg", "--preview", "plan.pdf"}, 0, "", "plan.pdf", true},
      {{"plan.dxf", "plan.zrg", "--preview", "plan.svg"}, 0, "", "plan.svg", true},
      // The picture's name is checked before anything is converted.
      {{"plan.dxf", "plan.zrg", "--preview", "plan.bmp"},
       2,
       "--preview: the picture's name must end in .png, .svg or .pdf",
       "",
       false},
      {{"drawings", "out", "--preview", "plan.png"},
       2,
       "dxf2zrg: --preview draws a single file, not a directory\n",
       "",
       false},
      // A failed conversion draws nothing.
      {{"bad.dxf", "bad.zrg", "--preview", "bad.png"}, 1, "Error 19", "", false},
      // The conversion stays when the picture cannot be written.
      {{"plan.dxf", "plan.zrg", "--preview", "nowhere/plan.png"},
       1,
       "dxf2zrg: cannot write \"nowhere/plan.png\"",
       "",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[3]);
    std::remove(dir.File("plan.zrg").c_str());
    const ProcessResult r = RunProgram(DZ_DXF2ZRG, c.args, dir.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    if (*c.err) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
    if (*c.picture) {
      EXPECT_GT(ReadFile(dir.File(c.picture)).size(), 100u);
    }
    EXPECT_EQ(FileExists(dir.File("plan.zrg")), c.converted);
    EXPECT_FALSE(FileExists(dir.File("bad.png")));
    EXPECT_FALSE(FileExists(dir.File("plan.bmp")));
  }
}

}  // namespace
}  // namespace dz::test
