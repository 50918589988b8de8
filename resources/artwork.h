// The shell's artwork, drawn here as data: the program icon, the exclamation
// sign of the alert boxes, the diskette of the file dialog (32 x 32 icons,
// one character per pixel) and the monochrome logo of the main window.
#pragma once

#include <cstdint>
#include <vector>

namespace dz {

inline constexpr int kIconSize = 32;

// One character per pixel: '.' transparent, 'K' black, 'W' white, 'G' light
// grey, 'D' dark grey, 'Y' yellow, 'R' red, 'B' blue, 'N' navy, 'C' cyan.
struct IconArt {
  const char* name;
  const char* rows[kIconSize];
};

extern const IconArt IDI_CONVERT;
extern const IconArt IDI_EXCLAIM;
extern const IconArt IDI_DISKETTE;

// The RGB colour (R + 256 G + 65536 B) of a pixel character, or -1 for a
// transparent one.
int32_t IconPixelColor(char pixel);

inline constexpr int kLogoWidth = 392;
inline constexpr int kLogoHeight = 50;

// A monochrome bitmap, rows from the top, 1 bit per pixel, the leftmost pixel
// in the highest bit, each row padded to whole bytes.
struct MonoBitmap {
  int width = 0;
  int height = 0;
  int bytesPerRow = 0;
  std::vector<uint8_t> bits;

  bool Pixel(int x, int y) const {
    return (bits[static_cast<std::size_t>(y * bytesPerRow + x / 8)] >> (7 - x % 8)) & 1;
  }
};

// The logo IDB_MARB2: the lettering is the clear bits (painted white with a
// black shadow), the set bits are the background that stays untouched.
MonoBitmap BuildLogo();

}  // namespace dz
