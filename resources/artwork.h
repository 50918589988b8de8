// The shell's artwork, drawn here as data: the program icon, the exclamation
// sign of the alert boxes, the diskette of the file dialog (32 x 32 icons,
// one character per pixel) and the monochrome logo of the main window.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace dz {

inline constexpr int kIconSize = 32;
inline constexpr int kLogoWidth = 392;
inline constexpr int kLogoHeight = 50;
inline constexpr int kLogoBytesPerRow = ((kLogoWidth + 15) / 16) * 2;

// IDI_CONVERT, IDI_EXCLAIM, IDI_DISKETTE.
extern const IconImage kShellIcons[3];

// IDB_MARB2: the lettering is the clear bits (painted white with a black
// shadow), the set bits are the background that stays untouched.
extern const BitmapImage kShellBitmaps[1];

// Whether the logo's pixel (x, y) is set.
bool LogoPixel(int x, int y);

}  // namespace dz
