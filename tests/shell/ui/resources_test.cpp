// The resource tables hold together: icons are whole and use the palette,
// every icon a dialog names exists, ids are unique within a dialog, and the
// logo's lettering leaves room for its shadow.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "resources/artwork.h"
#include "resources/templates.h"

namespace dz {
namespace {

TEST(ShellResources, IconsAreWholeAndUseThePalette) {
  for (const IconImage& icon : ShellResources().icons) {
    SCOPED_TRACE(icon.name);
    for (int y = 0; y < icon.height; ++y) {
      ASSERT_EQ(std::strlen(icon.rows[y]), static_cast<std::size_t>(icon.width)) << "row " << y;
      for (int x = 0; x < icon.width; ++x)
        EXPECT_NE(std::strchr(".0123456789abcdef", icon.rows[y][x]), nullptr) << x << "," << y;
    }
  }
}

TEST(ShellResources, DialogsNameExistingIconsAndUniqueIds) {
  std::set<std::string> icons;
  for (const IconImage& icon : ShellResources().icons) icons.insert(icon.name);
  for (const DialogTemplate& dialog : ShellResources().dialogs) {
    SCOPED_TRACE(dialog.name);
    std::set<int> ids;
    for (const ControlTemplate& c : dialog.controls) {
      if (c.kind == ControlKind::Icon) {
        EXPECT_TRUE(icons.count(c.text)) << c.text;
      }
      if (c.id >= 0) {
        EXPECT_TRUE(ids.insert(c.id).second) << "id " << c.id;
      }
      EXPECT_LE(c.x + c.cx, dialog.cx) << "control " << c.id << " leaves the dialog";
      EXPECT_LE(c.y + c.cy, dialog.cy) << "control " << c.id << " leaves the dialog";
    }
  }
}

TEST(ShellResources, LogoLetteringKeepsClearOfTheEdges) {
  int clear = 0;
  for (int y = 0; y < kLogoHeight; ++y)
    for (int x = 0; x < kLogoWidth; ++x) {
      if (LogoPixel(x, y)) continue;
      ++clear;
      EXPECT_TRUE(x >= 3 && y >= 3 && x < kLogoWidth - 3 && y < kLogoHeight - 3) << x << "," << y;
    }
  EXPECT_GT(clear, 0);
}

}  // namespace
}  // namespace dz
