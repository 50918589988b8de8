// The file selection and info dialogs, driven as a user drives them.
#include "shell/file_dialogs.h"

#include "resources/templates.h"
#include "ui/shell_fixture.h"

namespace dz::test {
namespace {

class FileDialogTest : public HeadlessShellTest {
 protected:
  void SetUp() override {
    HeadlessShellTest::SetUp();
    RegisterResources(ShellResources());
    MakeDir("plans/sub");
    Write("plans/plan.dxf", "x");
    Write("plans/sub/deep.dxf", "x");
    Write("plans/notes.txt", "x");
    selection = {"c:\\plans\\", "c:\\plans\\*.dxf", 0, 0};
  }
  int16_t Select(const char* extension, int16_t mode) {
    return SelectFile(kNoWindow, selection, "Title", extension, mode);
  }
  FileSelection selection;
};

struct NameCase {
  const char* typed;
  int16_t mode;
  const char* extension;
  const char* path;
};

TEST_F(FileDialogTest, AcceptsTheNormalisedName) {
  Write("plans/drawing1.dxf", "x");
  const NameCase cases[] = {
      {"plan", kModeLoad, "*.DXF", "c:\\plans\\plan.DXF"},
      {"drawing1.dwg", kModeLoad, "*.DXF", "c:\\plans\\drawing1.DXF"},
      {"new", kModeSave, "*.ZRG", "c:\\plans\\new.ZRG"},
      {"my plan", kModeSave, "*.ZRG", "c:\\plans\\my plan.ZRG"},  // blanks stay blanks
      {"whatever.txt", kModeDirectory, "*.*", "c:\\plans\\whatever.txt"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.typed);
    selection.Path = "c:\\plans\\";
    HeadlessType(c.typed);
    HeadlessKey(VK_RETURN);
    ASSERT_EQ(Select(c.extension, c.mode), 1);
    EXPECT_EQ(selection.Path, c.path);
  }
}

TEST_F(FileDialogTest, TypedLettersKeepTheirCaseAndFindTheFileInAnyCase) {
  HeadlessType("PLAN");
  HeadlessKey(VK_RETURN);
  ASSERT_EQ(Select("*.DXF", kModeLoad), 1);
  EXPECT_EQ(selection.Path, "c:\\plans\\PLAN.DXF");
}

TEST_F(FileDialogTest, TypedPathsInLinuxOrDosFormAreTaken) {
  ::setenv("HOME", root_.c_str(), 1);
  struct Case {
    std::string typed;
    int16_t mode;
    const char* path;
  };
  const Case cases[] = {
      {root_ + "/plans/sub/deep.dxf", kModeLoad, "c:\\plans\\sub\\deep.dxf"},
      {"c:\\plans\\sub\\deep.dxf", kModeLoad, "c:\\plans\\sub\\deep.dxf"},
      {"sub\\deep.dxf", kModeLoad, "c:\\plans\\sub\\deep.dxf"},
      {"sub/deep", kModeLoad, "c:\\plans\\sub\\deep.DXF"},
      {"..\\plans\\plan.dxf", kModeLoad, "c:\\plans\\plan.dxf"},
      {"~/plans/plan.dxf", kModeLoad, "c:\\plans\\plan.dxf"},
      {root_ + "/plans/sub/new", kModeSave, "c:\\plans\\sub\\new.ZRG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    selection.Path = "c:\\plans\\";
    HeadlessType(c.typed);
    HeadlessKey(VK_RETURN);
    ASSERT_EQ(Select(c.mode == kModeSave ? "*.ZRG" : "*.DXF", c.mode), 1);
    EXPECT_EQ(selection.Path, c.path);
  }
}

TEST_F(FileDialogTest, ATypedDirectoryIsChangedToAndTheNameComesBack) {
  selection.Path = "c:\\plans\\proposed.zrg";
  std::vector<std::string> afterLinux, afterDos;
  std::string nameAfter, shownPath;
  HeadlessType(root_ + "/plans/sub");
  HeadlessKey(VK_RETURN);
  Check([&] {
    afterLinux = ListBoxItems(Active(), kIdFileList);
    nameAfter = DlgItemText(Active(), kIdName);
    shownPath = DlgItemText(Active(), kIdPathText);
  });
  HeadlessType("..\\");
  HeadlessKey(VK_RETURN);
  Check([&] { afterDos = ListBoxItems(Active(), kIdFileList); });
  HeadlessKey(VK_ESCAPE);
  EXPECT_EQ(Select("*.DXF", kModeLoad), 0);
  EXPECT_EQ(afterLinux, std::vector<std::string>{"deep.dxf"});
  EXPECT_EQ(nameAfter, "proposed.zrg");
  EXPECT_EQ(shownPath, "c:\\plans\\sub");
  EXPECT_EQ(afterDos, std::vector<std::string>{"plan.dxf"});
}

TEST_F(FileDialogTest, ATypedPathThatLeadsNowhereIsReported) {
  struct Case {
    std::string typed;
    int16_t mode;
    const char* message;
  };
  const Case cases[] = {
      {"c:\\nothere\\x.dxf", kModeLoad, "The file\n\"x.dxf\"\ndoes not exist."},
      {root_ + "/nothere/new.zrg", kModeSave, "The file\n\"new.zrg\"\ncan't be created."},
      {"q:\\x.dxf", kModeLoad, "The file\n\"x.dxf\"\ndoes not exist."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string message;
    HeadlessType(c.typed);
    HeadlessKey(VK_RETURN);
    Check([&] { message = DlgItemText(Active(), kIdAlertText); });
    HeadlessKey(VK_RETURN);  // the box's "&Cancel"
    HeadlessKey(VK_ESCAPE);  // the dialog stayed open
    EXPECT_EQ(Select(c.mode == kModeSave ? "*.ZRG" : "*.DXF", c.mode), 0);
    EXPECT_EQ(message, c.message);
  }
}

TEST_F(FileDialogTest, MissingFileToLoadIsReportedAndTheDialogStays) {
  std::string message, fieldAfter;
  HeadlessType("nothere");
  HeadlessKey(VK_RETURN);
  Check([&] { message = DlgItemText(Active(), kIdAlertText); });
  HeadlessKey(VK_RETURN);  // the box's only button, "&Cancel"
  Check([&] { fieldAfter = DlgItemText(Active(), kIdName); });
  HeadlessKey(VK_ESCAPE);
  const FileSelection before = selection;
  EXPECT_EQ(Select("*.DXF", kModeLoad), 0);
  EXPECT_EQ(message, "The file\n\"nothere.DXF\"\ndoes not exist.");
  EXPECT_EQ(fieldAfter, "nothere.DXF");
  EXPECT_EQ(selection.Path, before.Path);  // cancel leaves the selection alone
}

TEST_F(FileDialogTest, ExistingFileToSaveAsksAndCancelKeepsTheDialogOpen) {
  Write("plans/old.ZRG", "x");
  std::string message;
  HeadlessType("old");
  HeadlessKey(VK_RETURN);
  Check([&] { message = DlgItemText(Active(), kIdAlertText); });
  HeadlessKey(VK_ESCAPE);  // "&Cancel": the dialog stays open
  HeadlessKey(VK_RETURN);  // OK again, and this time "&Continue"
  HeadlessKey(VK_RETURN);
  EXPECT_EQ(Select("*.ZRG", kModeSave), 1);
  EXPECT_EQ(message, "The file\n\"old.ZRG\"\nalready exists.");
  EXPECT_EQ(selection.Path, "c:\\plans\\old.ZRG");
}

TEST_F(FileDialogTest, AFileToSaveIsNewUnlessOneOfExactlyItsNameExists) {
  // A new file gets exactly the name written, so old.ZRG is another file
  // than old.zrg, as for any program on Linux: nothing is asked.
  Write("plans/old.zrg", "x");
  HeadlessType("old");
  HeadlessKey(VK_RETURN);
  EXPECT_EQ(Select("*.ZRG", kModeSave), 1);
  EXPECT_EQ(selection.Path, "c:\\plans\\old.ZRG");
}

TEST_F(FileDialogTest, ButtonTextsAndRadioButtonsFollowTheMode) {
  struct ModeCase {
    int16_t mode;
    const char* extension;
    const char* ok;
  };
  for (const ModeCase& c :
       {ModeCase{kModeLoad, "*.DXF", "&Load"}, ModeCase{kModeSave, "*.ZRG", "&Save"},
        ModeCase{kModeDirectory, "*.*", "&OK"}}) {
    std::string ok, radio20, radio21, title;
    Check([&] {
      ok = DlgItemText(Active(), kIdOk);
      radio20 = DlgItemText(Active(), kIdExtension);
      radio21 = DlgItemText(Active(), kIdAllFiles);
      title = GetWindowTextString(Active());
    });
    HeadlessKey(VK_ESCAPE);
    Select(c.extension, c.mode);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(radio20, c.extension);
    EXPECT_EQ(radio21, "*.*");
    EXPECT_EQ(title, "Title");
  }
}

int IndexOf(const std::vector<std::string>& items, const std::string& wanted) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == wanted) return static_cast<int>(i);
  return -1;
}

TEST_F(FileDialogTest, DirectoryListChangesOnOneClickStandardAndCurrentJumpBack) {
  selection.Path = "c:\\plans\\sub\\deep.dxf";
  std::vector<std::string> opened, afterStandard, afterCurrent, afterSub, afterParent;
  Check([&] { opened = ListBoxItems(Active(), kIdFileList); });
  HeadlessClickItem(kIdStandard);
  Check([&] { afterStandard = ListBoxItems(Active(), kIdFileList); });
  HeadlessClickItem(kIdCurrent);
  Check([&] {
    afterCurrent = ListBoxItems(Active(), kIdFileList);
    const auto dirs = ListBoxItems(Active(), kIdDirList);
    HeadlessClickListItem(kIdDirList, IndexOf(dirs, "[..]"));
    Check([&] {
      afterParent = ListBoxItems(Active(), kIdFileList);
      const auto dirs2 = ListBoxItems(Active(), kIdDirList);
      HeadlessClickListItem(kIdDirList, IndexOf(dirs2, "[sub]"));
      Check([&] { afterSub = ListBoxItems(Active(), kIdFileList); });
      HeadlessKey(VK_ESCAPE);
    });
  });
  Select("*.DXF", kModeLoad);
  EXPECT_EQ(opened, std::vector<std::string>{"deep.dxf"});
  EXPECT_EQ(afterStandard, std::vector<std::string>{"plan.dxf"});
  EXPECT_EQ(afterCurrent, std::vector<std::string>{"deep.dxf"});
  EXPECT_EQ(afterParent, std::vector<std::string>{"plan.dxf"});
  EXPECT_EQ(afterSub, std::vector<std::string>{"deep.dxf"});
}

TEST_F(FileDialogTest, AllFilesRadioListsEveryFile) {
  std::vector<std::string> files;
  HeadlessClickItem(kIdAllFiles);
  Check([&] { files = ListBoxItems(Active(), kIdFileList); });
  HeadlessKey(VK_ESCAPE);
  Select("*.DXF", kModeLoad);
  EXPECT_EQ(files, (std::vector<std::string>{"notes.txt", "plan.dxf"}));
}

TEST_F(FileDialogTest, ClickingAFileFillsTheNameField) {
  std::string field;
  HeadlessClickListItem(kIdFileList, 0);
  Check([&] { field = DlgItemText(Active(), kIdName); });
  HeadlessKey(VK_RETURN);
  ASSERT_EQ(Select("*.DXF", kModeLoad), 1);
  EXPECT_EQ(field, "plan.dxf");
  EXPECT_EQ(selection.Path, "c:\\plans\\plan.dxf");
}

TEST_F(FileDialogTest, ListPositionsComeBackAtTheNextOpening) {
  for (int i = 0; i < 30; ++i) Write("many/f" + std::to_string(10 + i) + ".dxf", "x");
  selection = {"c:\\many\\", "c:\\many\\f10.dxf", 0, 0};
  Check([&] { SendDlgItemMessage(Active(), kIdFileList, LB_SETTOPINDEX, 7, 0); });
  HeadlessKey(VK_RETURN);
  ASSERT_EQ(Select("*.DXF", kModeLoad), 1);
  EXPECT_EQ(selection.FileListTop, 7);
  LResult top = -1;
  Check([&] { top = SendDlgItemMessage(Active(), kIdFileList, LB_GETTOPINDEX, 0, 0); });
  HeadlessKey(VK_ESCAPE);
  Select("*.DXF", kModeLoad);
  EXPECT_EQ(top, 7);
  // A position beyond count - 12 is not applied.
  selection.FileListTop = 25;
  Check([&] { top = SendDlgItemMessage(Active(), kIdFileList, LB_GETTOPINDEX, 0, 0); });
  HeadlessKey(VK_ESCAPE);
  Select("*.DXF", kModeLoad);
  EXPECT_EQ(top, 0);
}

TEST_F(FileDialogTest, InfoShowsNameLengthDateAndTime) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  Write("plans/big.dxf", std::string(12345, 'x'));
  utimbuf times{763049100, 763049100};  // 1994-03-07 14:05 UTC
  ::utime(Native("plans/big.dxf").c_str(), &times);
  std::string name, length, date, time;
  HeadlessType("big");
  HeadlessClickItem(kIdInfo);
  Check([&] {
    name = DlgItemText(Active(), kIdInfoName);
    length = DlgItemText(Active(), kIdInfoLength);
    date = DlgItemText(Active(), kIdInfoDate);
    time = DlgItemText(Active(), kIdInfoTime);
  });
  HeadlessKey(VK_RETURN);  // closes the info box
  HeadlessKey(VK_ESCAPE);  // and the selection
  Select("*.DXF", kModeLoad);
  EXPECT_EQ(name, "big.DXF");
  EXPECT_EQ(length, "12345 bytes");
  EXPECT_EQ(date, "Monday, March 7 1994");
  EXPECT_EQ(time, "14:05 h");
}

TEST_F(FileDialogTest, UnlistableDirectoryFallsBackToTheRootOfC) {
  selection = {"c:\\gone\\", "c:\\gone\\*.dxf", 0, 0};
  Write("top.dxf", "x");
  std::vector<std::string> files;
  Check([&] { files = ListBoxItems(Active(), kIdFileList); });
  HeadlessKey(VK_ESCAPE);
  Select("*.DXF", kModeLoad);
  EXPECT_EQ(files, std::vector<std::string>{"top.dxf"});
}

}  // namespace
}  // namespace dz::test
