// The converted drawing in the main window.
#include "shell/preview.h"

#include <algorithm>

#include "platform/dc_cairo.h"
#include "zrg/render.h"

namespace dz {
namespace {

// Room around the panel: as far from the window's sides as the logo, and a
// little away from the logo's shadow and the status line's separator.
constexpr int kSideMargin = 16;
constexpr int kGap = 8;
// The panel's first line, with the file's name, starts this far in.
constexpr int kCaptionInset = 8;
// The least drawing area worth drawing, in pixels each way.
constexpr int kLeastDrawing = 32;

int LineHeight(DeviceContext dc) {
  return GetTextExtent(dc, "Testtext", 8).cy;
}

// The part of the panel the drawing takes: below its first line, inside
// its frame.
Rect DrawingArea(const Rect& panel, int lineHeight) {
  return Rect{panel.left + 1, panel.top + lineHeight + kGap, panel.right - 1, panel.bottom - 1};
}

// The text cut to width pixels with "..." where it is cut: a path keeps its
// end (the file's name), any other text its start.
std::string FitText(DeviceContext dc, const std::string& text, int width, bool keepEnd) {
  auto fits = [&](const std::string& t) {
    return GetTextExtent(dc, t.c_str(), static_cast<int>(t.size())).cx <= width;
  };
  if (fits(text)) return text;
  for (std::size_t keep = text.size(); keep-- > 0;) {
    const std::string cut =
        keepEnd ? "..." + text.substr(text.size() - keep) : text.substr(0, keep) + "...";
    if (fits(cut)) return cut;
  }
  return "";
}

// Draws the file into a picture of the drawing area's size, on the page's
// white. The wait cursor shows meanwhile: a large drawing takes a moment.
void DrawPicture(DrawingPreview& preview, Size size) {
  preview.Picture.reset();
  preview.Error.clear();
  preview.DrawnSize = size;
  preview.Stale = false;
  std::string native;
  if (!NewFileNativePath(preview.Shown.c_str(), &native)) {
    preview.Error = "the path leads nowhere";
    return;
  }
  const CursorHandle cursor = SetCursor(LoadCursor(IDC_WAIT));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.cx, size.cy);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_paint(cr);
  RenderOptions options;
  options.Background = RenderBackground::White;
  const bool drawn = DrawZrgFile(cr, native, 0.0, 0.0, size.cx, size.cy, options, preview.Error);
  cairo_destroy(cr);
  if (drawn && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
    preview.Picture.reset(surface);
  else
    cairo_surface_destroy(surface);
  if (!drawn && preview.Error.empty()) preview.Error = "it cannot be drawn";
  SetCursor(cursor);
}

void Invalidate(const DrawingPreview& preview, WindowHandle window) {
  // Before the first paint nothing is laid out yet: the whole window.
  const bool laidOut = preview.Panel.right > preview.Panel.left;
  InvalidateRect(window, laidOut ? &preview.Panel : nullptr, false);
}

}  // namespace

Rect PreviewPanelRect(const Rect& client, int logoBottom, int statusTop, int lineHeight) {
  const Rect panel{client.left + kSideMargin, logoBottom + kGap, client.right - kSideMargin,
                   statusTop - 1 - kGap};
  const Rect area = DrawingArea(panel, lineHeight);
  if (area.right - area.left < kLeastDrawing || area.bottom - area.top < kLeastDrawing) return {};
  return panel;
}

void ShowPreview(DrawingPreview& preview, WindowHandle window, const std::string& path) {
  preview.Shown = path;
  preview.Stale = true;
  Invalidate(preview, window);
}

void ClearPreview(DrawingPreview& preview, WindowHandle window) {
  if (preview.Shown.empty()) return;
  preview.Shown.clear();
  preview.Picture.reset();
  Invalidate(preview, window);
}

void PaintPreview(DrawingPreview& preview, DeviceContext dc, const Rect& update) {
  const Rect& panel = preview.Panel;
  Rect overlap;
  if (preview.Shown.empty() || !IntersectRect(&overlap, panel, update)) return;
  const int lineHeight = LineHeight(dc);
  const Rect area = DrawingArea(panel, lineHeight);
  const Size size{area.right - area.left, area.bottom - area.top};
  if (preview.Stale || size.cx != preview.DrawnSize.cx || size.cy != preview.DrawnSize.cy)
    DrawPicture(preview, size);

  const GdiObject oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  const GdiObject oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  Rectangle(dc, panel.left, panel.top, panel.right, panel.bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);

  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Rgb(0, 0, 0));
  const int textWidth = panel.right - panel.left - 2 * kCaptionInset;
  const std::string caption = FitText(dc, preview.Shown, textWidth, true);
  TextOut(dc, panel.left + kCaptionInset, panel.top + kGap / 2, caption.c_str(), -1);
  if (!preview.Picture) {
    const std::string text =
        FitText(dc, "The drawing cannot be shown: " + preview.Error, textWidth, false);
    TextOut(dc, panel.left + kCaptionInset, area.top + kGap, text.c_str(), -1);
    return;
  }
  if (cairo_t* cr = GetDCCairo(dc)) {
    cairo_save(cr);
    cairo_rectangle(cr, area.left, area.top, size.cx, size.cy);
    cairo_clip(cr);
    cairo_set_source_surface(cr, preview.Picture.get(), area.left, area.top);
    cairo_paint(cr);
    cairo_restore(cr);
  }
}

}  // namespace dz
