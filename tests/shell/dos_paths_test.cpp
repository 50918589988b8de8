// The path rules of the file selection dialog: splitting, directory changes,
// name normalisation.
#include "shell/dos_paths.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

struct SplitCase {
  const char* path;
  const char* directory;
  const char* name;
};

TEST(SplitPath, SplitsAtLastBackslashAndLowersBoth) {
  const SplitCase cases[] = {
      {"C:\\DXF\\PLAN.DXF", "c:\\dxf\\", "plan.dxf"},
      {"d:\\out\\", "d:\\out\\", ""},
      {"c:\\*.dxf", "c:\\", "*.dxf"},
      // No backslash from position 2 on: the cut is after position 2.
      {"c:plan.dxf", "c:p", "lan.dxf"},
      {"\\plan", "\\pl", "an"},
      {"ab", "ab", ""},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.path);
    std::string directory = "unset", name = "unset";
    SplitPath(c.path, directory, name);
    EXPECT_EQ(directory, c.directory);
    EXPECT_EQ(name, c.name);
  }
}

TEST(SplitPath, EmptyPathLeavesOutputsAlone) {
  std::string directory = "d:\\keep\\", name = "keep.dxf";
  SplitPath("", directory, name);
  EXPECT_EQ(directory, "d:\\keep\\");
  EXPECT_EQ(name, "keep.dxf");
}

struct ChangeCase {
  const char* current;
  const char* choice;
  const char* result;
};

TEST(ChangeDirectory, FollowsTheListChoice) {
  const ChangeCase cases[] = {
      {"d:\\a\\", "sub\\", "d:\\a\\sub\\"},
      {"d:\\a\\sub\\", "..\\", "d:\\a\\"},
      {"d:\\a\\", "..\\", "d:\\"},
      {"d:\\", "..\\", "d:\\"},  // the parent at a root changes nothing
      {"c:\\plans\\", "d:", "d:\\"},
      {"c:\\plans\\", "[-d-]", "c:\\plans\\[-d-]"},  // a drive is given as "d:" only
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " + " + c.choice);
    EXPECT_EQ(ChangeDirectory(c.current, c.choice), c.result);
  }
}

TEST(ChangeDirectory, RefusesAPathLongerThanAPathMayBe) {
  const std::string deep = "c:\\" + std::string(240, 'a') + "\\";
  EXPECT_EQ(ChangeDirectory(deep, std::string(20, 'b') + "\\"), deep);
}

struct NameCase {
  const char* typed;
  const char* extension;
  const char* result;
};

TEST(NormaliseName, ReplacesTheNamesExtensionByTheCallers) {
  const NameCase cases[] = {
      {"plan", "*.DXF", "plan.DXF"},
      {"drawing1.dwg", "*.DXF", "drawing1.DXF"},
      {"", "*.DXF", ".DXF"},
      {"my plan", "*.ZRG", "my plan.ZRG"},
      // Long names and names with several periods exist here: only the last
      // period starts the extension, and nothing is cut at eight characters.
      {"verylongname", "*.DXF", "verylongname.DXF"},
      {"a.b.x", "*.DXF", "a.b.DXF"},
      // The directory mode takes the field as it is.
      {"anything.txt", "*.*", "anything.txt"},
      {"keep", "*.*", "keep"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(NormaliseName(c.typed, c.extension), c.result);
  }
}

TEST(NormaliseName, StaysWithinAPathsLength) {
  EXPECT_EQ(NormaliseName(std::string(300, 'x'), "*.DXF").size(), kMaxPathLength);
}

TEST(WithZrgEnding, ReplacesTheLastThreeCharacters) {
  EXPECT_EQ(WithZrgEnding("plan.dxf"), "plan.ZRG");
  EXPECT_EQ(WithZrgEnding("A.DXF"), "A.ZRG");
}

}  // namespace
}  // namespace dz
