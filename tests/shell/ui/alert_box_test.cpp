// The alert boxes: template choice, labels, default button, Escape rules and
// the messages about a file.
#include "shell/alert_box.h"

#include "resources/templates.h"
#include "shell/shell_texts.h"
#include "ui/shell_fixture.h"

namespace dz::test {
namespace {

class AlertBoxTest : public HeadlessShellTest {
 protected:
  void SetUp() override {
    HeadlessShellTest::SetUp();
    RegisterResources(ShellResources());
  }
};

struct EndCase {
  const char* what;
  int16_t b1, b2, b3, def;
  VirtualKey key;
  int16_t expected;
};

TEST_F(AlertBoxTest, ReturnsTheLabelOfTheButtonThatEndsIt) {
  const EndCase cases[] = {
      {"Enter on Yes", kLabelYes, kLabelNo, 0, 1, VK_RETURN, kLabelYes},
      {"Enter on No as default", kLabelYes, kLabelNo, 0, 2, VK_RETURN, kLabelNo},
      {"mnemonic N", kLabelYes, kLabelNo, 0, 1, static_cast<VirtualKey>('N'), kLabelNo},
      {"Escape with Cancel", kLabelCancel, 0, 0, 1, VK_ESCAPE, kLabelCancel},
      {"Enter on Cancel", kLabelCancel, 0, 0, 1, VK_RETURN, kLabelCancel},
      {"Escape in Yes/No/Cancel", kLabelYes, kLabelNo, kLabelCancel, 2, VK_ESCAPE, kLabelCancel},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessKey(c.key);
    EXPECT_EQ(ShowAlert(kNoWindow, "text", c.b1, c.b2, c.b3, c.def), c.expected);
  }
}

TEST_F(AlertBoxTest, EscapeIsIgnoredWithoutACancelButton) {
  int defaultId = 0;
  bool stillOpen = false;
  HeadlessKey(VK_ESCAPE);
  Check([&] {
    stillOpen = Active() != kNoWindow;
    defaultId = DefaultButtonId(Active());
  });
  HeadlessKey(VK_RETURN);
  EXPECT_EQ(ShowAlert(kNoWindow, "Go on?", kLabelYes, kLabelNo, 0, 1), kLabelYes);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(defaultId, kIdAlertButton1);
}

TEST_F(AlertBoxTest, ThreeButtonTemplateWhenOnlyTheThirdIsGiven) {
  std::string b7, b8, b9;
  bool hasButton8 = false;
  Check([&] {
    b7 = DlgItemText(Active(), 7);
    hasButton8 = GetDlgItem(Active(), 8) != kNoWindow;
    b8 = DlgItemText(Active(), 8);
    b9 = DlgItemText(Active(), 9);
  });
  HeadlessKey(VK_ESCAPE);
  EXPECT_EQ(ShowAlert(kNoWindow, "x", kLabelOk, 0, kLabelCancel, 1), kLabelCancel);
  EXPECT_EQ(b7, "&OK");
  EXPECT_TRUE(hasButton8);
  EXPECT_EQ(b8, "");  // the template's own text
  EXPECT_EQ(b9, "&Cancel");
}

TEST_F(AlertBoxTest, TallBoxesAreTallerAndAllAreCentred) {
  Rect shortBox{}, tallBox{};
  Check([&] { GetWindowRect(Active(), &shortBox); });
  HeadlessKey(VK_RETURN);
  ShowAlert(kNoWindow, "short", kLabelOk, 0, 0, 1);
  Check([&] { GetWindowRect(Active(), &tallBox); });
  HeadlessKey(VK_RETURN);
  ShowTallAlert(kNoWindow, "tall", kLabelOk, 0, 0, 1);
  EXPECT_GT(tallBox.bottom - tallBox.top, shortBox.bottom - shortBox.top);
  for (const Rect& r : {shortBox, tallBox}) {
    EXPECT_EQ(r.left, (kHeadlessScreenWidth - (r.right - r.left)) / 2);
    EXPECT_EQ(r.top, (kHeadlessScreenHeight - (r.bottom - r.top)) / 2);
  }
}

TEST_F(AlertBoxTest, FileMessageAlreadyExistsDefaultsToContinue) {
  std::string text, b7, b8;
  int defaultId = 0;
  Check([&] {
    text = DlgItemText(Active(), kIdAlertText);
    b7 = DlgItemText(Active(), 7);
    b8 = DlgItemText(Active(), 8);
    defaultId = DefaultButtonId(Active());
  });
  HeadlessKey(VK_RETURN);
  EXPECT_EQ(FileMessage(kNoWindow, "C:\\DXF\\plan.dxf", 2), kLabelContinue);
  EXPECT_EQ(text, "The file\n\"plan.dxf\"\nalready exists.");
  EXPECT_EQ(b7, "&Continue");
  EXPECT_EQ(b8, "&Cancel");
  EXPECT_EQ(defaultId, kIdAlertButton1);
  EXPECT_EQ(FileMessage(kNoWindow, "c:\\x", 12), 12);  // shows nothing
}

TEST_F(AlertBoxTest, CursorsFollowTheCalls) {
  ShowWaitCursor();
  EXPECT_EQ(HeadlessCurrentCursor(), CursorHandle::Wait);
  ShowArrowCursor();
  EXPECT_EQ(HeadlessCurrentCursor(), CursorHandle::Arrow);
}

}  // namespace
}  // namespace dz::test
