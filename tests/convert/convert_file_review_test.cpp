// A second look at the conversion run: inputs that are not drawings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "convert/convert_file.h"
#include "core/conversion.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

// A directory is no drawing that can be opened: Error 2 for the input, and
// an existing target keeps its bytes.
TEST(ConvertFileReview, DirectoryAsTheSourceIsError2AndLeavesTheTarget) {
  ScratchDir dir;
  RecordingHooks hooks;
  Conversion run(hooks, SystemFiles());
  const std::string source = dir.File("PLANS.DXF");
  ASSERT_EQ(::mkdir(source.c_str(), 0755), 0);
  WriteFile(dir.File("OUT.ZRG"), "precious");
  SetRunPaths(run, source.c_str(), dir.File("OUT.ZRG").c_str());
  EXPECT_FALSE(ConvertFile(run));
  EXPECT_EQ(hooks.messages,
            std::vector<std::string>{"Error 2:\nError opening file\n\"" + source + "\""});
  EXPECT_EQ(ReadFile(dir.File("OUT.ZRG")), "precious");
}

}  // namespace
}  // namespace dz::test
