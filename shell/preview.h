// The converted drawing in the main window: a white panel between the logo
// and the status line that shows the ZRG file a conversion has just
// written, named in its first line and drawn by the ZRG renderer from the
// file. The drawing is kept as a picture of the panel's size, so that the
// window's other repaints (a menu opening, a dialog taking the focus) draw
// nothing new; the file is read again only when the panel's size changes or
// the drawing is asked for again. A large file is drawn in the background,
// so that the window goes on answering meanwhile.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/window.h"

namespace dz {

// ZRG files up to this size are drawn at once, in the paint (about 8000
// records, some 40 ms); larger ones in the background.
inline constexpr std::uint64_t kDrawAtOnceBytes = 1u << 20;

struct BackgroundDrawing;

struct DrawingPreview {
  DrawingPreview();
  ~DrawingPreview();  // stops a drawing in the background
  DrawingPreview(const DrawingPreview&) = delete;
  DrawingPreview& operator=(const DrawingPreview&) = delete;

  // The ZRG file shown (DOS path), "" for none: the panel is not drawn.
  std::string Shown;
  // The last ZRG file a conversion wrote: what "Show drawing" shows.
  std::string Last;
  // What the command running now has written last ("" when its last
  // conversion failed); shown when the command ends.
  std::string Pending;
  // Where the panel lies in the client area, as of the last paint (empty:
  // no room for it).
  Rect Panel;

  // The drawing as last drawn for the size DrawnSize: its picture, or none
  // with the reason; Stale when the file is to be read again.
  struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  };
  std::unique_ptr<cairo_surface_t, SurfaceFree> Picture;
  std::string Error;
  Size DrawnSize;
  bool Stale = true;
  // The drawing being drawn in the background, if any.
  std::unique_ptr<BackgroundDrawing> Drawing;
};

// The panel in a client area, between the logo's bottom (its shadow
// included) and the separator above the status line at statusTop − 1, for
// the system font's line height; empty when there is no room for a drawing.
Rect PreviewPanelRect(const Rect& client, int logoBottom, int statusTop, int lineHeight);

// Shows the ZRG file at path (DOS form) in the window: it is read and drawn
// at the next paint.
void ShowPreview(DrawingPreview& preview, WindowHandle window, const std::string& path);
// The panel goes: a conversion begins, so what it showed is not its result.
void ClearPreview(DrawingPreview& preview, WindowHandle window);
// Paints the panel (laid out at preview.Panel) where it meets update
// (client pixels); draws the drawing first, or starts drawing it, where its
// picture is missing or of another size.
void PaintPreview(DrawingPreview& preview, DeviceContext dc, const Rect& update);
// From the window's timer: takes a drawing finished in the background and
// has the panel painted with it. Costs nothing when none is under way.
void TakeFinishedDrawing(DrawingPreview& preview, WindowHandle window);
// Waits until a drawing in the background has finished (for tests: the
// timer then takes it).
void WaitForDrawing(DrawingPreview& preview);

}  // namespace dz
