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

TEST(SplitPath, SplitsAtLastBackslashAndKeepsTheCase) {
  const SplitCase cases[] = {
      {"C:\\DXF\\PLAN.DXF", "C:\\DXF\\", "PLAN.DXF"},
      {"c:\\Plans\\Floor Plan v2.dxf", "c:\\Plans\\", "Floor Plan v2.dxf"},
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
      // The caller's extension in another case is kept, so that of two
      // files a.dxf and A.DXF the one chosen is the one found.
      {"a.dxf", "*.DXF", "a.dxf"},
      {"Plan.Zrg", "*.ZRG", "Plan.Zrg"},
      {"plan.dxf.bak", "*.DXF", "plan.dxf.DXF"},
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

TEST(IsTypedPath, TellsPathsFromNames) {
  struct Case {
    const char* typed;
    bool path;
  };
  const Case cases[] = {
      {"plan", false},
      {"floor plan v2.dxf", false},
      {"~plan.dxf", false},
      {"", false},
      {"/home/me/plan.dxf", true},
      {"c:\\plans\\plan.dxf", true},
      {"..\\plan.dxf", true},
      {"../plan.dxf", true},
      {"sub\\", true},
      {"d:plan", true},
      {"~", true},
      {"~/plan.dxf", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(IsTypedPath(c.typed), c.path);
  }
}

TEST(WithZrgEnding, ReplacesTheLastThreeCharacters) {
  EXPECT_EQ(WithZrgEnding("plan.dxf"), "plan.ZRG");
  EXPECT_EQ(WithZrgEnding("A.DXF"), "A.ZRG");
  EXPECT_EQ(WithZrgEnding("floor plan v2.dxf"), "floor plan v2.ZRG");
}

}  // namespace
}  // namespace dz
