// Colours of modern drawings: colour numbers (groups 62) through the standard
// 256-colour index palette, and true colours (group 420), as the RGB values of
// ZRG records (R + 256·G + 65536·B, top byte 0).
//
// Colour numbers 0 to 15 keep the converter's own 16-colour table
// (ColorTable, core/layers.h), so that a drawing's basic colours come out as
// they do from an R12 drawing; 16 to 255 take the standard palette.
//
// The standard palette: 1 red, 2 yellow, 3 green, 4 cyan, 5 blue, 6 magenta,
// 7 white, 8 (128,128,128), 9 (192,192,192); 10 to 249 are 24 hues 15° apart
// (10 red, 50 yellow, 90 green, 130 cyan, 170 blue, 210 magenta), ten shades
// each: the even ones at full saturation and brightness 1, 0.65, 0.5, 0.3 and
// 0.15, the odd ones the same brightness at half saturation, each component
// 255 × brightness × its share, rounded down; 250 to 255 are greys from
// black to white in steps of 51.
#pragma once

#include <cstdint>
#include <optional>

namespace dz {

inline constexpr int kPaletteSize = 256;  // colour numbers 0 to 255

// The standard palette's RGB value of index 1 to 255; 0 for any other index.
std::uint32_t StandardPaletteColor(int index);

// The RGB value of a colour number: |colour| 0 to 15 from ColorTable, 16 to
// 255 from the standard palette (a negative number, a layer switched off, has
// the colour of its absolute value); nullopt outside -255 to 255. BYBLOCK (0)
// and BYLAYER (256) are the reader's to resolve before this.
std::optional<std::uint32_t> PaletteColor(std::int32_t colour);

// A true colour of group 420 (0xRRGGBB; the top byte ignored) as an RGB value.
std::uint32_t TrueColor(std::int32_t value);

}  // namespace dz
