// The shell's artwork as data: three icons and the generated logo.
#include "resources/artwork.h"

#include <cstring>

namespace dz {

// clang-format off
const IconArt IDI_CONVERT = {
    "IDI_CONVERT",
    {
     "................................",
     "................................",
     ".KKKKKKKKKKKKKK.................",
     ".KWWWWWWWWWWWWK.................",
     ".KWWWWWWWWWWWWK.................",
     ".KWDDDDDDDDDDWK.................",
     ".KWWWWWWWWWWWWK.................",
     ".KWWWWWWWWWWWWK.................",
     ".KWDDDDDDDDDDWK.................",
     ".KWWWWWWWWWWWWK.................",
     ".KWWWWWWWWWWWWK.................",
     ".KWDDDDDDDDDDWK..KKKKKKKKKKKKKK.",
     ".KWWWWWWWWWWWWK..KWWWWWWWWWWWWK.",
     ".KWWWWWWWWWWWWK..KWWWWWWWWWWWWK.",
     ".KWDDDDDDDDDDWK..KWKKKKKKKKKKWK.",
     ".KWWWWWWWWWWWWK..KWKCCCCCCCCKWK.",
     ".KWWWWWWWWWWWWK..KWKCCCCCCCCKWK.",
     ".KWDDDDDDDDDDWK..KWKCCCCCCCCRWK.",
     ".KWWWWWWWWWWWWK..KWKCCCCCCCRKWK.",
     ".KWWWWWWWWWWWWK..KWKCCCCCCRCKWK.",
     ".KKKKKKKKKKKRKK..KWKCCCCCRCCKWK.",
     "............RR...KWKCCCCRCCCKWK.",
     "............RRR..KWKCCCRCCCCKWK.",
     "....RRRRRRRRRRRR.KWKCCRCCCCCKWK.",
     "....RRRRRRRRRRRRRKWKCRCCCCCCKWK.",
     "....RRRRRRRRRRRR.KWKRCCCCCCCKWK.",
     "............RRR..KWKKKKKKKKKKWK.",
     "............RR...KWWWWWWWWWWWWK.",
     "............R....KWWWWWWWWWWWWK.",
     ".................KKKKKKKKKKKKKK.",
     "................................",
     "................................",
    }};

const IconArt IDI_EXCLAIM = {
    "IDI_EXCLAIM",
    {
     "................................",
     "................................",
     "...............KK...............",
     "...............KK...............",
     "..............KYYK..............",
     "..............KYYK..............",
     ".............KYYYYK.............",
     ".............KYYYYK.............",
     "............KYYYYYYK............",
     "............KYYYYYYK............",
     "...........KYYYYYYYYK...........",
     "..........KYYYKKKKYYYK..........",
     "..........KYYYKKKKYYYK..........",
     ".........KYYYYKKKKYYYYK.........",
     ".........KYYYYKKKKYYYYK.........",
     "........KYYYYYKKKKYYYYYK........",
     "........KYYYYYKKKKYYYYYK........",
     ".......KYYYYYYKKKKYYYYYYK.......",
     ".......KYYYYYYKKKKYYYYYYK.......",
     "......KYYYYYYYKKKKYYYYYYYK......",
     ".....KYYYYYYYYKKKKYYYYYYYYK.....",
     ".....KYYYYYYYYKKKKYYYYYYYYK.....",
     "....KYYYYYYYYYYYYYYYYYYYYYYK....",
     "....KYYYYYYYYYYYYYYYYYYYYYYK....",
     "...KYYYYYYYYYYKKKKYYYYYYYYYYK...",
     "...KYYYYYYYYYYKKKKYYYYYYYYYYK...",
     "..KYYYYYYYYYYYKKKKYYYYYYYYYYYK..",
     "..KYYYYYYYYYYYYYYYYYYYYYYYYYYK..",
     ".KKKKKKKKKKKKKKKKKKKKKKKKKKKKKK.",
     "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK",
     "................................",
     "................................",
    }};

const IconArt IDI_DISKETTE = {
    "IDI_DISKETTE",
    {
     "................................",
     "................................",
     "..KKKKKKKKKKKKKKKKKKKKKKKKKKK...",
     "..KNNNNNKKKKKKKKKKKKKKKKNNNNNK..",
     "..KNNNNNKGGGGGGGGGNNNNGKNNNNNK..",
     "..KNNNNNKGGGGGGGGGNNNNGKNNNNNK..",
     "..KNNNNNKGGGGGGGGGNNNNGKNNNNNK..",
     "..KNNNNNKGGGGGGGGGNNNNGKNNNNNK..",
     "..KNNNNNKGGGGGGGGGNNNNGKNNNNNK..",
     "..KNNNNNKGGGGGGGGGNNNNGKNNNNNK..",
     "..KNNNNNKGGGGGGGGGNNNNGKNNNNNK..",
     "..KNNNNNKKKKKKKKKKKKKKKKNNNNNK..",
     "..KNNNNNNNNNNNNNNNNNNNNNNNNNNK..",
     "..KNNNNNNNNNNNNNNNNNNNNNNNNNNK..",
     "..KNNNNNNNNNNNNNNNNNNNNNNNNNNK..",
     "..KNNNNNNNNNNNNNNNNNNNNNNNNNNK..",
     "..KNNNKKKKKKKKKKKKKKKKKKKKNNNK..",
     "..KNNNKWWWWWWWWWWWWWWWWWWKNNNK..",
     "..KNNNKWWWWWWWWWWWWWWWWWWKNNNK..",
     "..KNNNKWBBBBBBBBBBBBBBBBWKNNNK..",
     "..KNNNKWWWWWWWWWWWWWWWWWWKNNNK..",
     "..KNNNKWWWWWWWWWWWWWWWWWWKNNNK..",
     "..KNNNKWBBBBBBBBBBBBBBBBWKNNNK..",
     "..KNNNKWWWWWWWWWWWWWWWWWWKNNNK..",
     "..KNNNKWWWWWWWWWWWWWWWWWWKNNNK..",
     "..KNNNKWBBBBBBBBBBBBBBBBWKNNNK..",
     "..KNNNKWWWWWWWWWWWWWWWWWWKNNNK..",
     "..KNNNKWWWWWWWWWWWWWWWWWWKNNNK..",
     "..KNNNKKKKKKKKKKKKKKKKKKKKNNNK..",
     "..KKKKKKKKKKKKKKKKKKKKKKKKKKKK..",
     "................................",
     "................................",
    }};
// clang-format on

int32_t IconPixelColor(char pixel) {
  switch (pixel) {
    case 'K':
      return 0x000000;
    case 'W':
      return 0xFFFFFF;
    case 'G':
      return 0xC0C0C0;
    case 'D':
      return 0x808080;
    case 'Y':
      return 0x00FFFF;  // R + 256 G: full red and green
    case 'R':
      return 0x0000FF;
    case 'B':
      return 0xFF0000;
    case 'N':
      return 0x800000;
    case 'C':
      return 0xFFFF00;
    default:
      return -1;
  }
}

namespace {

// The letters of the logo, 5 x 7 cells each, '#' marks a cell of the letter.
struct LogoGlyph {
  char letter;
  const char* rows[7];
};

constexpr LogoGlyph kLogoGlyphs[] = {
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'>', {"#....", ".#...", "..#..", "...#.", "..#..", ".#...", "#...."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
};

constexpr const char kLogoText[] = "DXF-->ZRG";
constexpr int kCell = 6;  // pixels per glyph cell, both ways

const LogoGlyph* FindGlyph(char letter) {
  for (const LogoGlyph& g : kLogoGlyphs)
    if (g.letter == letter) return &g;
  return nullptr;
}

void ClearPixel(MonoBitmap& b, int x, int y) {
  b.bits[static_cast<std::size_t>(y * b.bytesPerRow + x / 8)] &=
      static_cast<uint8_t>(~(0x80u >> (x % 8)));
}

}  // namespace

MonoBitmap BuildLogo() {
  MonoBitmap logo;
  logo.width = kLogoWidth;
  logo.height = kLogoHeight;
  logo.bytesPerRow = (kLogoWidth + 7) / 8;
  logo.bits.assign(static_cast<std::size_t>(logo.bytesPerRow * kLogoHeight), 0xFF);

  const int letters = static_cast<int>(std::strlen(kLogoText));
  const int textWidth = letters * 5 * kCell + (letters - 1) * kCell;
  const int left = (kLogoWidth - textWidth) / 2;
  const int top = (kLogoHeight - 7 * kCell) / 2;
  for (int i = 0; i < letters; ++i) {
    const LogoGlyph* glyph = FindGlyph(kLogoText[i]);
    if (glyph == nullptr) continue;
    const int x0 = left + i * 6 * kCell;
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col) {
        if (glyph->rows[row][col] != '#') continue;
        for (int dy = 0; dy < kCell; ++dy)
          for (int dx = 0; dx < kCell; ++dx)
            ClearPixel(logo, x0 + col * kCell + dx, top + row * kCell + dy);
      }
  }
  return logo;
}

}  // namespace dz
