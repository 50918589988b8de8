// The command-line converter in directory mode on a file system that tells
// upper and lower case apart.
#include <gtest/gtest.h>

#include "support/process_support.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

// plan.DXF and plan.dxf both name the target plan.ZRG: the second must not
// silently replace what the first produced.
TEST(Dxf2ZrgCliReview, TwoDrawingsForOneTargetName) {
  ScratchDir in, out;
  const std::string line =
      EntitiesOnly({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}});
  WriteFile(in.File("plan.DXF"), line);
  WriteFile(in.File("plan.dxf"), EntitiesOnly({}));

  ProcessResult r =
      RunProgram(DZ_DXF2ZRG, {"-q", in.path(), out.path()}, "", {"SOURCE_DATE_EPOCH=0"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(out.List(), std::vector<std::string>{"plan.ZRG"});
  EXPECT_EQ(ReadFile(out.File("plan.ZRG")).size(),
            922u);  // the LINE of plan.DXF, which sorts first
  EXPECT_EQ(r.err.rfind(in.File("plan.dxf") + "\n", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(in.File("plan.DXF")), std::string::npos) << r.err;
}

}  // namespace
}  // namespace dz::test
