#include "core/aci_palette.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "core/dispatch.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

constexpr std::uint32_t Rgb(unsigned r, unsigned g, unsigned b) {
  return r | (g << 8) | (b << 16);
}

TEST(AciPalette, AgreesWithEzdxf) {
  // tests/core/data/aci_palette_ezdxf.txt holds ezdxf's palette. Where its
  // table breaks the palette's pattern, ours keeps the pattern: it has 88
  // (0x58) for 38 (0x26) in the darkest shades of the blue-green to red
  // hues, 126 for 76 in some half-saturated shades, and 101 for the grey
  // 251 of the ramp 0, 51, 102, 153, 204, 255.
  const std::set<int> kEzdxfBreaksThePattern = {109, 119, 129, 139, 147, 149, 157, 159,
                                                167, 169, 177, 179, 187, 189, 197, 199,
                                                209, 219, 229, 239, 249, 251};
  std::istringstream in(
      ReadFile(std::string(DZ_SOURCE_DIR) + "/tests/core/data/aci_palette_ezdxf.txt"));
  std::set<int> differing;
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    int index = 0;
    unsigned r = 0, g = 0, b = 0;
    row >> index >> r >> g >> b;
    ++rows;
    if (StandardPaletteColor(index) != Rgb(r, g, b)) differing.insert(index);
  }
  EXPECT_EQ(rows, 255);
  EXPECT_EQ(differing, kEzdxfBreaksThePattern);
}

TEST(AciPalette, ColourNumbers) {
  struct Case {
    std::int32_t colour;
    std::optional<std::uint32_t> rgb;
  };
  const Case cases[] = {
      {7, Rgb(0, 0, 0)},  // the converter's own table: black, not the palette's white
      {8, Rgb(255, 255, 255)},  {9, Rgb(128, 0, 0)},       {15, Rgb(191, 191, 191)},
      {16, Rgb(76, 0, 0)},                                  // the palette from 16 on
      {21, Rgb(255, 159, 127)}, {-21, Rgb(255, 159, 127)},  // a layer switched off
      {130, Rgb(0, 255, 255)},  {250, Rgb(0, 0, 0)},       {255, Rgb(255, 255, 255)},
      {256, std::nullopt},      {-256, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(PaletteColor(c.colour), c.rgb);
  }
  for (int i = 0; i < 16; ++i) EXPECT_EQ(PaletteColor(i), ColorTable[i]) << i;
  EXPECT_EQ(StandardPaletteColor(7), Rgb(255, 255, 255));
  EXPECT_EQ(StandardPaletteColor(0), 0u);
  EXPECT_EQ(StandardPaletteColor(256), 0u);
}

TEST(AciPalette, TrueColours) {
  EXPECT_EQ(TrueColor(0xFF0000), Rgb(255, 0, 0));
  EXPECT_EQ(TrueColor(0x123456), Rgb(0x12, 0x34, 0x56));
  EXPECT_EQ(TrueColor(0x7F123456), Rgb(0x12, 0x34, 0x56));  // the top byte is no colour
  EXPECT_EQ(TrueColor(-16711936), Rgb(0, 255, 0));          // 0xFF00FF00 read as signed
}

}  // namespace
}  // namespace dz::test
