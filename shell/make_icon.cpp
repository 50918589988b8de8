// Writes the program icon IDI_CONVERT as a PNG for the desktop's menus, each
// icon pixel as a square of scale x scale pixels.
#include <cairo.h>

#include <cstdio>
#include <cstdlib>

#include "resources/artwork.h"

namespace {

// The sixteen colours of the icon palette, '0' to 'f'.
constexpr unsigned kPalette[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                   0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                   0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

int PaletteIndex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_icon OUTPUT.png SCALE\n");
    return 2;
  }
  const int scale = std::atoi(argv[2]);
  const dz::IconImage& icon = dz::kShellIcons[0];
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, icon.width * scale, icon.height * scale);
  cairo_t* cr = cairo_create(surface);
  for (int y = 0; y < icon.height; ++y)
    for (int x = 0; x < icon.width; ++x) {
      const int index = PaletteIndex(icon.rows[y][x]);
      if (index < 0) continue;
      const unsigned rgb = kPalette[index];
      cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                           (rgb & 0xFF) / 255.0);
      cairo_rectangle(cr, x * scale, y * scale, scale, scale);
      cairo_fill(cr);
    }
  const bool ok = cairo_surface_write_to_png(surface, argv[1]) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return ok ? 0 : 1;
}
