// The shell's artwork as data: three icons and the generated logo.
#include "resources/artwork.h"

#include <array>
#include <cstring>

namespace dz {
namespace {

// One character per pixel: '.' transparent, then the classic palette:
// '0' black, '1' navy, '7' light grey, '8' dark grey, '9' blue, 'b' cyan,
// 'c' red, 'e' yellow, 'f' white.
// clang-format off
const char* const kConvertRows[kIconSize] = {
    "................................",
    "................................",
    ".00000000000000.................",
    ".0ffffffffffff0.................",
    ".0ffffffffffff0.................",
    ".0f8888888888f0.................",
    ".0ffffffffffff0.................",
    ".0ffffffffffff0.................",
    ".0f8888888888f0.................",
    ".0ffffffffffff0.................",
    ".0ffffffffffff0.................",
    ".0f8888888888f0..00000000000000.",
    ".0ffffffffffff0..0ffffffffffff0.",
    ".0ffffffffffff0..0ffffffffffff0.",
    ".0f8888888888f0..0f0000000000f0.",
    ".0ffffffffffff0..0f0bbbbbbbb0f0.",
    ".0ffffffffffff0..0f0bbbbbbbb0f0.",
    ".0f8888888888f0..0f0bbbbbbbbcf0.",
    ".0ffffffffffff0..0f0bbbbbbbc0f0.",
    ".0ffffffffffff0..0f0bbbbbbcb0f0.",
    ".00000000000c00..0f0bbbbbcbb0f0.",
    "............cc...0f0bbbbcbbb0f0.",
    "............ccc..0f0bbbcbbbb0f0.",
    "....cccccccccccc.0f0bbcbbbbb0f0.",
    "....ccccccccccccc0f0bcbbbbbb0f0.",
    "....cccccccccccc.0f0cbbbbbbb0f0.",
    "............ccc..0f0000000000f0.",
    "............cc...0ffffffffffff0.",
    "............c....0ffffffffffff0.",
    ".................00000000000000.",
    "................................",
    "................................",
};
const char* const kExclaimRows[kIconSize] = {
    "................................",
    "................................",
    "...............00...............",
    "...............00...............",
    "..............0ee0..............",
    "..............0ee0..............",
    ".............0eeee0.............",
    ".............0eeee0.............",
    "............0eeeeee0............",
    "............0eeeeee0............",
    "...........0eeeeeeee0...........",
    "..........0eee0000eee0..........",
    "..........0eee0000eee0..........",
    ".........0eeee0000eeee0.........",
    ".........0eeee0000eeee0.........",
    "........0eeeee0000eeeee0........",
    "........0eeeee0000eeeee0........",
    ".......0eeeeee0000eeeeee0.......",
    ".......0eeeeee0000eeeeee0.......",
    "......0eeeeeee0000eeeeeee0......",
    ".....0eeeeeeee0000eeeeeeee0.....",
    ".....0eeeeeeee0000eeeeeeee0.....",
    "....0eeeeeeeeeeeeeeeeeeeeee0....",
    "....0eeeeeeeeeeeeeeeeeeeeee0....",
    "...0eeeeeeeeee0000eeeeeeeeee0...",
    "...0eeeeeeeeee0000eeeeeeeeee0...",
    "..0eeeeeeeeeee0000eeeeeeeeeee0..",
    "..0eeeeeeeeeeeeeeeeeeeeeeeeee0..",
    ".000000000000000000000000000000.",
    "00000000000000000000000000000000",
    "................................",
    "................................",
};
const char* const kDisketteRows[kIconSize] = {
    "................................",
    "................................",
    "..000000000000000000000000000...",
    "..0111110000000000000000111110..",
    "..0111110777777777111170111110..",
    "..0111110777777777111170111110..",
    "..0111110777777777111170111110..",
    "..0111110777777777111170111110..",
    "..0111110777777777111170111110..",
    "..0111110777777777111170111110..",
    "..0111110777777777111170111110..",
    "..0111110000000000000000111110..",
    "..0111111111111111111111111110..",
    "..0111111111111111111111111110..",
    "..0111111111111111111111111110..",
    "..0111111111111111111111111110..",
    "..0111000000000000000000001110..",
    "..01110ffffffffffffffffff01110..",
    "..01110ffffffffffffffffff01110..",
    "..01110f9999999999999999f01110..",
    "..01110ffffffffffffffffff01110..",
    "..01110ffffffffffffffffff01110..",
    "..01110f9999999999999999f01110..",
    "..01110ffffffffffffffffff01110..",
    "..01110ffffffffffffffffff01110..",
    "..01110f9999999999999999f01110..",
    "..01110ffffffffffffffffff01110..",
    "..01110ffffffffffffffffff01110..",
    "..0111000000000000000000001110..",
    "..0000000000000000000000000000..",
    "................................",
    "................................",
};
// clang-format on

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

using LogoBits = std::array<uint8_t, kLogoBytesPerRow * kLogoHeight>;

constexpr const LogoGlyph* FindGlyph(char letter) {
  for (const LogoGlyph& g : kLogoGlyphs)
    if (g.letter == letter) return &g;
  return nullptr;
}

constexpr LogoBits BuildLogo() {
  LogoBits bits{};
  for (auto& b : bits) b = 0xFF;
  const int letters = static_cast<int>(sizeof kLogoText - 1);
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
          for (int dx = 0; dx < kCell; ++dx) {
            const int x = x0 + col * kCell + dx;
            const int y = top + row * kCell + dy;
            auto& byte = bits[static_cast<std::size_t>(y * kLogoBytesPerRow + x / 8)];
            byte = static_cast<uint8_t>(byte & ~(0x80u >> (x % 8)));
          }
      }
  }
  return bits;
}

constexpr LogoBits kLogoBits = BuildLogo();

}  // namespace

const IconImage kShellIcons[3] = {
    {"IDI_CONVERT", kIconSize, kIconSize, kConvertRows},
    {"IDI_EXCLAIM", kIconSize, kIconSize, kExclaimRows},
    {"IDI_DISKETTE", kIconSize, kIconSize, kDisketteRows},
};

const BitmapImage kShellBitmaps[1] = {{"IDB_MARB2", kLogoWidth, kLogoHeight, kLogoBits.data()}};

bool LogoPixel(int x, int y) {
  return (kLogoBits[static_cast<std::size_t>(y * kLogoBytesPerRow + x / 8)] >> (7 - x % 8)) & 1;
}

}  // namespace dz
