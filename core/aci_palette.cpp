// The standard 256-colour index palette and true colours as ZRG RGB values.
#include "core/aci_palette.h"

#include <array>

#include "core/layers.h"

namespace dz {

namespace {

constexpr std::uint32_t Rgb(unsigned r, unsigned g, unsigned b) {
  return r | (g << 8) | (b << 16);
}

// Quarters of the brightness of each component at hue step h (15° each).
constexpr std::array<unsigned, 3> HueShares(int h) {
  const unsigned up = static_cast<unsigned>(h % 4), down = 4 - up;
  switch (h / 4) {
    case 0:
      return {4, up, 0};
    case 1:
      return {down, 4, 0};
    case 2:
      return {0, 4, up};
    case 3:
      return {0, down, 4};
    case 4:
      return {up, 0, 4};
    default:
      return {4, 0, down};
  }
}

constexpr std::array<std::uint32_t, kPaletteSize> MakeStandardPalette() {
  std::array<std::uint32_t, kPaletteSize> p{};
  constexpr std::uint32_t kFirstNine[9] = {
      Rgb(255, 0, 0),   Rgb(255, 255, 0),   Rgb(0, 255, 0),     Rgb(0, 255, 255),  Rgb(0, 0, 255),
      Rgb(255, 0, 255), Rgb(255, 255, 255), Rgb(128, 128, 128), Rgb(192, 192, 192)};
  for (int i = 1; i <= 9; ++i) p[static_cast<std::size_t>(i)] = kFirstNine[i - 1];
  constexpr unsigned kBrightness[5] = {100, 65, 50, 30, 15};  // percent
  for (int i = 10; i <= 249; ++i) {
    const auto shares = HueShares((i - 10) / 10);
    const unsigned bright = kBrightness[(i % 10) / 2];
    std::array<unsigned, 3> c{};
    for (std::size_t k = 0; k < 3; ++k) {
      // Exact integers: 255 × brightness/100 × share/4, or at half saturation
      // 255 × brightness/100 × (4 + share)/8, rounded down.
      c[k] = i % 2 == 0 ? 255 * bright * shares[k] / 400 : 255 * bright * (4 + shares[k]) / 800;
    }
    p[static_cast<std::size_t>(i)] = Rgb(c[0], c[1], c[2]);
  }
  for (int i = 250; i <= 255; ++i) {
    const unsigned grey = 51 * static_cast<unsigned>(i - 250);
    p[static_cast<std::size_t>(i)] = Rgb(grey, grey, grey);
  }
  return p;
}

constexpr std::array<std::uint32_t, kPaletteSize> kStandardPalette = MakeStandardPalette();

static_assert(kStandardPalette[11] == Rgb(255, 127, 127));
static_assert(kStandardPalette[23] == Rgb(165, 103, 82));

}  // namespace

std::uint32_t StandardPaletteColor(int index) {
  if (index < 1 || index >= kPaletteSize) return 0;
  return kStandardPalette[static_cast<std::size_t>(index)];
}

std::optional<std::uint32_t> PaletteColor(std::int32_t colour) {
  if (colour < -255 || colour > 255) return std::nullopt;
  const int index = colour < 0 ? -colour : colour;
  if (index < 16) return ColorTable[index];
  return kStandardPalette[static_cast<std::size_t>(index)];
}

std::uint32_t TrueColor(std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  return Rgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

}  // namespace dz
