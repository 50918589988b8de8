// DOS paths on the Linux file system: name lookup, patterns, the dialogs'
// list filling and selection, OpenFile and the directory search, on a
// scratch tree with mixed-case, long, blank-holding and UTF-8 names.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "headless_fixture.h"
#include "platform/dos_names.h"
#include "platform/files/files.h"

namespace dz {
namespace {

namespace fs = std::filesystem;

TEST(DosNames, TypedNamesFindTheExactNameFirstThenOneOfAnotherCase) {
  const std::vector<DosEntry> entries = {
      {"My Long Drawing Name.dxf"}, {"PLAN.DXF"}, {"Twin.dxf"}, {"plan"}, {"twin.DXF"}};
  struct Case {
    const char* typed;
    const char* native;  // nullptr: none
  };
  const Case cases[] = {
      {"plan.dxf", "PLAN.DXF"},
      {"PLAN.dxf", "PLAN.DXF"},
      {"plan", "plan"},
      {"my long drawing name.DXF", "My Long Drawing Name.dxf"},
      {"my_long_drawing_name.dxf", nullptr},  // an underscore is no blank
      {"mylong~1.dxf", nullptr},              // no short aliases
      {"twin.DXF", "twin.DXF"},
      {"Twin.dxf", "Twin.dxf"},
      {"TWIN.dxf", "Twin.dxf"},  // the first in byte order
      {"other.dxf", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const DosEntry* e = FindDosEntry(entries, c.typed);
    if (!c.native) {
      EXPECT_EQ(e, nullptr);
    } else {
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->native, c.native);
    }
  }
}

TEST(DosNames, WildcardsMatchWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.DXF", "plan.dxf", true},  {"*.DXF", "plan.dxf2", false}, {"*.dxf", "PLAN.DXF", true},
      {"*.*", "readme", true},      {"*.*", "a.b", true},          {"*.ZRG", "plan.dxf", false},
      {"pl?n.*", "plan.dxf", true}, {"pl?n.*", "pln.dxf", false},  {"*", "x.y", true},
      {"*.DXF", "dxf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    EXPECT_EQ(DosPatternMatches(c.pattern, c.name), c.matches);
  }
}

// c: is a scratch tree, d: a second one.
class DosFiles : public Headless {
 protected:
  void SetUp() override {
    Headless::SetUp();
    root = fs::path(testing::TempDir()) / ("dosfiles_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Plans" / "Sub Dir");
    fs::create_directories(root / "Other");
    fs::create_directories(root / "drive_d" / "out");
    for (const char* name :
         {"PLAN.DXF", "plan2.dxf", "My Long Drawing Name.dxf", "a.b.x", "Notes.txt", ".hidden.dxf",
          "Twin.dxf", "twin.DXF", "caf\xC3\xA9 plan.dxf", "a\\b.dxf"})
      Write(root / "Plans" / name, "0\nEOF\n");
    Write(root / "Plans" / "plan2.dxf", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
    MapDrive('c', root.c_str());
    MapDrive('d', (root / "drive_d").c_str());
  }
  void TearDown() override {
    Headless::TearDown();
    fs::remove_all(root);
  }
  static void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

  // Runs f inside a dialog with list 10, list 11 and static 15.
  void InDialog(const std::function<void(WindowHandle)>& f) {
    static constexpr ControlTemplate controls[] = {
        {ControlKind::ListBox, 10, "", 4, 34, 67, 97,
         LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER},
        {ControlKind::ListBox, 11, "", 78, 50, 61, 81,
         LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER},
        {ControlKind::Static, 15, "", 22, 2, 166, 10, SS_NOPREFIX},
    };
    static constexpr DialogTemplate dialog{"T",     WS_POPUP | WS_CAPTION, 0, 0, 188, 134, "T",
                                           controls};
    DialogBoxIndirect(dialog, kNoWindow, [&](WindowHandle d, MessageId m, WParam, LParam) {
      if (m != WM_INITDIALOG) return false;
      f(d);
      EndDialog(d, 1);
      return true;
    });
  }

  fs::path root;
};

TEST_F(DosFiles, FileListShowsMatchingOrdinaryFilesByTheirLinuxNamesAndTheCurrentPath) {
  InDialog([](WindowHandle d) {
    char request[kMaxDosPath + 1] = "c:\\PLANS\\*.DXF";
    ASSERT_TRUE(DlgDirList(d, request, 10, 15, 0));
    EXPECT_STREQ(request, "*.DXF") << "only the pattern is left";
    EXPECT_EQ(GetCurrentDosDirectory(), "c:\\Plans\\");
    EXPECT_EQ(DlgItemText(d, 15), "c:\\Plans");
    // Sorted without regard to case; the hidden file is left out.
    EXPECT_EQ(ListBoxItems(d, 10), (std::vector<std::string>{"a\\b.dxf", "caf\xC3\xA9 plan.dxf",
                                                             "My Long Drawing Name.dxf", "PLAN.DXF",
                                                             "plan2.dxf", "Twin.dxf", "twin.DXF"}));
    // The pattern alone now lists the current directory again.
    char again[kMaxDosPath + 1] = "*.*";
    ASSERT_TRUE(DlgDirList(d, again, 10, 15, 0));
    EXPECT_EQ(ListBoxItems(d, 10).size(), 9u);
  });
}

TEST_F(DosFiles, DirectoryListShowsSubdirectoriesParentAndDrives) {
  InDialog([](WindowHandle d) {
    char request[kMaxDosPath + 1] = "c:\\plans\\*.DXF";
    ASSERT_TRUE(DlgDirList(d, request, 11, 0, DDL_EXCLUSIVE | DDL_DRIVES | DDL_DIRECTORY));
    EXPECT_EQ(ListBoxItems(d, 11),
              (std::vector<std::string>{"[-c-]", "[-d-]", "[..]", "[Sub Dir]"}));
    char root[kMaxDosPath + 1] = "c:\\*.*";
    ASSERT_TRUE(DlgDirList(d, root, 11, 0, 0xC010));
    EXPECT_EQ(ListBoxItems(d, 11),
              (std::vector<std::string>{"[-c-]", "[-d-]", "[drive_d]", "[Other]", "[Plans]"}))
        << "no parent entry at a root";
  });
}

TEST_F(DosFiles, DlgDirSelectGivesFilesDirectoriesParentAndDrives) {
  InDialog([](WindowHandle d) {
    char request[kMaxDosPath + 1] = "c:\\plans\\*.dxf";
    ASSERT_TRUE(DlgDirList(d, request, 11, 0, 0xC010));
    struct Case {
      const char* item;
      const char* selected;
      bool directory;
    };
    const Case cases[] = {
        {"[..]", "..\\", true}, {"[-d-]", "d:", true}, {"[Sub Dir]", "Sub Dir\\", true}};
    auto items = ListBoxItems(d, 11);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.item);
      auto at = std::find(items.begin(), items.end(), c.item) - items.begin();
      SendDlgItemMessage(d, 11, LB_SETCURSEL, static_cast<WParam>(at), 0);
      char out[kMaxDosPath + 1];
      EXPECT_EQ(DlgDirSelect(d, out, 11), c.directory);
      EXPECT_STREQ(out, c.selected);
    }
    char files[kMaxDosPath + 1] = "*.dxf";
    ASSERT_TRUE(DlgDirList(d, files, 10, 0, 0));
    SendDlgItemMessage(d, 10, LB_SETCURSEL, 2, 0);
    char out[kMaxDosPath + 1];
    EXPECT_FALSE(DlgDirSelect(d, out, 10));
    EXPECT_STREQ(out, "My Long Drawing Name.dxf");
    SendDlgItemMessage(d, 10, LB_SETCURSEL, static_cast<WParam>(-1), 0);
    EXPECT_FALSE(DlgDirSelect(d, out, 10));
    EXPECT_STREQ(out, "") << "no selection";
  });
}

TEST_F(DosFiles, AMissingDirectoryOrDriveFailsAndChangesNothing) {
  InDialog([](WindowHandle d) {
    char request[kMaxDosPath + 1] = "c:\\plans\\*.dxf";
    ASSERT_TRUE(DlgDirList(d, request, 10, 15, 0));
    for (const char* bad : {"c:\\nothere\\*.dxf", "q:\\*.*", "c:\\plans\\plan.dxf\\*.*"}) {
      SCOPED_TRACE(bad);
      char b[kMaxDosPath + 1];
      std::snprintf(b, sizeof b, "%s", bad);
      EXPECT_FALSE(DlgDirList(d, b, 10, 15, 0));
      EXPECT_STREQ(b, bad);
      EXPECT_EQ(GetCurrentDosDirectory(), "c:\\Plans\\");
      EXPECT_EQ(ListBoxItems(d, 10).size(), 7u);
      EXPECT_EQ(DlgItemText(d, 15), "c:\\Plans");
    }
  });
}

TEST_F(DosFiles, OpenFileFindsAFileByItsNameInAnyCase) {
  struct Case {
    const char* path;
    bool exists;
  };
  const Case cases[] = {
      {"c:\\plans\\plan.DXF", true},
      {"C:\\PLANS\\PLAN2.DXF", true},
      {"c:\\plans\\My Long Drawing Name.dxf", true},
      {"c:\\plans\\my long drawing name.DXF", true},
      {"c:\\plans\\caf\xC3\xA9 plan.dxf", true},
      {"c:\\plans\\a\\b.dxf", true},     // a Linux name with a backslash
      {"c:\\plans\\.hidden.dxf", true},  // not listed, but it can be named
      {"c:\\plans\\mylong~1.dxf", false},
      {"c:\\plans\\nothere.dxf", false},
      {"c:\\plans", false},
      {"c:\\plans\\.DXF", false},
      {"q:\\plan.dxf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    OfStruct of;
    DosFile f = OpenFile(c.path, &of, OF_EXIST);
    EXPECT_EQ(f != HFILE_ERROR, c.exists);
  }
  OfStruct of;
  DosFile f = OpenFile("c:\\plans\\PLAN2.dxf", &of, OF_READ);
  ASSERT_NE(f, HFILE_ERROR);
  long size = 0;
  std::time_t when = 0;
  ASSERT_TRUE(GetFileStatus(f, &size, &when));
  EXPECT_EQ(size, 36);
  EXPECT_GT(when, 0);
  EXPECT_EQ(_lclose(f), 0);
}

TEST_F(DosFiles, TwinsThatDifferOnlyInCaseAreEachReachedByTheirOwnName) {
  std::ofstream(root / "Plans" / "Twin.dxf") << "upper";
  std::ofstream(root / "Plans" / "twin.DXF") << "lower!";
  for (const auto& [dos, size] :
       {std::pair{"c:\\plans\\Twin.dxf", 5L}, std::pair{"c:\\plans\\twin.DXF", 6L}}) {
    SCOPED_TRACE(dos);
    DosFile f = OpenFile(dos, nullptr, OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    long n = 0;
    ASSERT_TRUE(GetFileStatus(f, &n, nullptr));
    EXPECT_EQ(n, size);
    _lclose(f);
  }
}

TEST_F(DosFiles, RelativePathsFollowTheCurrentDirectory) {
  ASSERT_TRUE(SetCurrentDosDirectory("c:\\plans\\"));
  EXPECT_NE(OpenFile("plan.dxf", nullptr, OF_EXIST), HFILE_ERROR);
  EXPECT_NE(OpenFile("..\\plans\\plan.dxf", nullptr, OF_EXIST), HFILE_ERROR);
  EXPECT_NE(OpenFile("\\plans\\plan.dxf", nullptr, OF_EXIST), HFILE_ERROR);
  EXPECT_NE(OpenFile("sub dir\\..\\plan2.dxf", nullptr, OF_EXIST), HFILE_ERROR);
  EXPECT_FALSE(SetCurrentDosDirectory("c:\\nothere\\"));
  EXPECT_EQ(GetCurrentDosDirectory(), "c:\\Plans\\");
}

TEST_F(DosFiles, NativeAndDosPathsMapBothWays) {
  std::string native;
  ASSERT_TRUE(NativePath("c:\\plans\\sub dir\\new.ZRG", &native));
  EXPECT_EQ(native, (root / "Plans" / "Sub Dir" / "new.ZRG").string());
  ASSERT_TRUE(NativePath("d:\\out\\a.zrg", &native));
  EXPECT_EQ(native, (root / "drive_d" / "out" / "a.zrg").string());
  EXPECT_FALSE(NativePath("q:\\x", &native));
  std::string dos;
  ASSERT_TRUE(DosPathFromNative((root / "Plans" / "Sub Dir").c_str(), &dos));
  EXPECT_EQ(dos, "c:\\Plans\\Sub Dir\\");
  ASSERT_TRUE(DosPathFromNative((root / "drive_d" / "out").c_str(), &dos));
  EXPECT_EQ(dos, "d:\\out\\") << "the drive with the longest root wins";
  ASSERT_TRUE(DosPathFromNative((root / "Plans" / "My Long Drawing Name.dxf").c_str(), &dos));
  EXPECT_EQ(dos, "c:\\Plans\\My Long Drawing Name.dxf");
  ASSERT_TRUE(DosPathFromNative((root / "Plans" / ".hidden.dxf").c_str(), &dos));
  EXPECT_EQ(dos, "c:\\Plans\\.hidden.dxf");
}

TEST_F(DosFiles, DirectorySearchFindsOrdinaryFilesByPatternUnderTheirLinuxNames) {
  std::vector<std::string> found;
  DosFindData data;
  for (bool more = DosFindFirst("c:\\plans\\*.DXF", &data); more; more = DosFindNext(&data))
    found.push_back(data.name);
  // In the byte order of the names, as the command line takes them.
  EXPECT_EQ(found, (std::vector<std::string>{"My Long Drawing Name.dxf", "PLAN.DXF", "Twin.dxf",
                                             "a\\b.dxf", "caf\xC3\xA9 plan.dxf", "plan2.dxf",
                                             "twin.DXF"}));
  EXPECT_FALSE(DosFindFirst("c:\\other\\*.DXF", &data)) << "an empty directory";
  EXPECT_FALSE(DosFindFirst("c:\\nothere\\*.DXF", &data));
}

TEST_F(DosFiles, ConversionFilesUseDosPaths) {
  FileService& files = DosFileService();
  FileHandle out = files.Create("c:\\plans\\sub dir\\OUT.ZRG");
  ASSERT_NE(out, kNoFile);
  EXPECT_EQ(files.Write(out, "zrg", 3), 3);
  EXPECT_TRUE(files.Close(out));
  EXPECT_TRUE(fs::exists(root / "Plans" / "Sub Dir" / "OUT.ZRG"));
  EXPECT_TRUE(files.Exists("c:\\plans\\sub dir\\out.zrg"));
  FileHandle in = files.OpenRead("c:\\Plans\\My Long Drawing Name.dxf");
  ASSERT_NE(in, kNoFile);
  files.Close(in);
  EXPECT_TRUE(files.Remove("c:\\plans\\sub dir\\out.zrg"));
  EXPECT_FALSE(fs::exists(root / "Plans" / "Sub Dir" / "OUT.ZRG"));
}

TEST(AnsiCase, LowerAndUpperInPlaceForLatin1AndOnlyAsciiInUtf8) {
  char text[] = "C:\\PLANS\\\xC4RGER.DXF";
  EXPECT_STREQ(AnsiLower(text), "c:\\plans\\\xE4rger.dxf");
  EXPECT_STREQ(AnsiUpper(text), "C:\\PLANS\\\xC4RGER.DXF");
  char utf8[] = "C:\\\xC3\x84rger.DXF";  // Ärger in UTF-8
  EXPECT_STREQ(AnsiLower(utf8), "c:\\\xC3\x84rger.dxf");
  EXPECT_STREQ(AnsiUpper(utf8), "C:\\\xC3\x84RGER.DXF");
}

}  // namespace
}  // namespace dz
