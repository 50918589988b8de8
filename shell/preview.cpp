// The converted drawing in the main window.
#include "shell/preview.h"

#include <sys/stat.h>

#include <atomic>
#include <exception>
#include <thread>
#include <utility>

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

// What drawing a file gave: the picture, or none and the reason.
struct DrawnPicture {
  cairo_surface_t* Surface = nullptr;
  std::string Error;
};

// Reads the file until told to stop, then as a file that ends there.
class StoppableSource final : public ZrgSource {
 public:
  StoppableSource(ZrgSource& inner, const std::atomic<bool>* stop) : inner_(inner), stop_(stop) {}
  std::size_t Read(uint8_t* out, std::size_t n) override {
    return Stopped() ? 0 : inner_.Read(out, n);
  }
  bool Skip(uint64_t n) override { return !Stopped() && inner_.Skip(n); }
  bool Rewind() override { return inner_.Rewind(); }
  std::string Error() const override { return Stopped() ? "stopped" : inner_.Error(); }
  bool Stopped() const { return stop_ && stop_->load(std::memory_order_relaxed); }

 private:
  ZrgSource& inner_;
  const std::atomic<bool>* stop_;
};

// Draws the ZRG file at native into a picture of size, on the page's white,
// as the renderer draws it; a file with faults is not drawn. Touches nothing
// of the window system, so that it can run beside it.
DrawnPicture DrawFile(const std::string& native, Size size, const std::atomic<bool>* stop) {
  DrawnPicture drawn;
  ZrgOpenFile file;
  if (!OpenZrgFile(native, file, drawn.Error)) return drawn;
  ZrgFileSource fileSource(file.File);
  StoppableSource source(fileSource, stop);
  ZrgStream stream(source, file.Size);
  RenderOptions options;
  options.Background = RenderBackground::White;
  std::string firstFault;
  const ZrgScan scan = ScanZrg(stream, options, [&firstFault](const ZrgViolation& v) {
    if (v.Fault && firstFault.empty()) firstFault = FormatViolation(v);
  });
  if (source.Stopped() || scan.Faults > 0) {
    drawn.Error = source.Stopped() ? "stopped" : firstFault;
    return drawn;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.cx, size.cy);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_paint(cr);
  bool ok = DrawZrg(cr, stream, scan.Box, 0.0, 0.0, size.cx, size.cy, options, drawn.Error);
  cairo_destroy(cr);
  if (ok && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    drawn.Error = cairo_status_to_string(cairo_surface_status(surface));
    ok = false;
  }
  if (ok)
    drawn.Surface = surface;
  else
    cairo_surface_destroy(surface);
  return drawn;
}

void Keep(DrawingPreview& preview, DrawnPicture& drawn) {
  preview.Picture.reset(std::exchange(drawn.Surface, nullptr));
  preview.Error = drawn.Error.empty() && !preview.Picture ? "it cannot be drawn" : drawn.Error;
}

int LineHeight(DeviceContext dc) {
  return GetTextExtent(dc, "Testtext", 8).cy;
}

// The part of the panel the drawing takes: below its first line, inside
// its frame.
Rect DrawingArea(const Rect& panel, int lineHeight) {
  return Rect{panel.left + 1, panel.top + lineHeight + kGap, panel.right - 1, panel.bottom - 1};
}

// The text cut to width pixels with "..." where it is cut: a path keeps its
// end (the file's name), any other text its start. A cut never splits a
// UTF-8 character.
std::string FitText(DeviceContext dc, const std::string& text, int width, bool keepEnd) {
  auto fits = [&](const std::string& t) {
    return GetTextExtent(dc, t.c_str(), static_cast<int>(t.size())).cx <= width;
  };
  auto startsCharacter = [&](std::size_t at) {
    return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
  };
  if (fits(text)) return text;
  for (std::size_t keep = text.size(); keep-- > 0;) {
    const std::size_t cutAt = keepEnd ? text.size() - keep : keep;
    if (!startsCharacter(cutAt)) continue;
    const std::string cut = keepEnd ? "..." + text.substr(cutAt) : text.substr(0, cutAt) + "...";
    if (fits(cut)) return cut;
  }
  return "";
}

void Invalidate(const DrawingPreview& preview, WindowHandle window) {
  // Before the first paint nothing is laid out yet: the whole window.
  const bool laidOut = preview.Panel.right > preview.Panel.left;
  InvalidateRect(window, laidOut ? &preview.Panel : nullptr, false);
}

}  // namespace

// A drawing in a thread of its own. The thread starts last, once the rest
// is made; the drawing stops when this goes.
struct BackgroundDrawing {
  BackgroundDrawing(std::string native, Size size)
      : Thread([this, path = std::move(native), size] {
          try {
            Result = DrawFile(path, size, &Stop);
          } catch (const std::exception& e) {  // no memory: the reason, not an end
            Result.Error = e.what();
          }
          Done = true;
        }) {}
  ~BackgroundDrawing() {
    Stop = true;
    if (Thread.joinable()) Thread.join();
    if (Result.Surface) cairo_surface_destroy(Result.Surface);
  }
  BackgroundDrawing(const BackgroundDrawing&) = delete;
  BackgroundDrawing& operator=(const BackgroundDrawing&) = delete;

  std::atomic<bool> Stop{false};
  std::atomic<bool> Done{false};
  DrawnPicture Result;  // the thread's until Done
  std::thread Thread;
};

DrawingPreview::DrawingPreview() = default;
DrawingPreview::~DrawingPreview() = default;

namespace {

// Draws the file for the drawing area's size: a small file at once, a
// large one in the background.
void StartDrawing(DrawingPreview& preview, Size size) {
  preview.Drawing.reset();
  preview.Picture.reset();
  preview.Error.clear();
  preview.DrawnSize = size;
  preview.Stale = false;
  std::string native;
  if (!NewFileNativePath(preview.Shown.c_str(), &native)) {
    preview.Error = "the path leads nowhere";
    return;
  }
  struct stat st;
  if (::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::uint64_t>(st.st_size) > kDrawAtOnceBytes) {
    preview.Drawing = std::make_unique<BackgroundDrawing>(native, size);
    return;
  }
  DrawnPicture drawn = DrawFile(native, size, nullptr);
  Keep(preview, drawn);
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
  preview.Drawing.reset();  // of another file, or of the file as it was
  Invalidate(preview, window);
}

void ClearPreview(DrawingPreview& preview, WindowHandle window) {
  if (preview.Shown.empty()) return;
  preview.Shown.clear();
  preview.Drawing.reset();
  preview.Picture.reset();
  Invalidate(preview, window);
}

void TakeFinishedDrawing(DrawingPreview& preview, WindowHandle window) {
  if (!preview.Drawing || !preview.Drawing->Done) return;
  if (preview.Drawing->Thread.joinable()) preview.Drawing->Thread.join();
  Keep(preview, preview.Drawing->Result);
  preview.Drawing.reset();
  Invalidate(preview, window);
}

void WaitForDrawing(DrawingPreview& preview) {
  if (preview.Drawing && preview.Drawing->Thread.joinable()) preview.Drawing->Thread.join();
}

void PaintPreview(DrawingPreview& preview, DeviceContext dc, const Rect& update) {
  const Rect& panel = preview.Panel;
  Rect overlap;
  if (preview.Shown.empty() || !IntersectRect(&overlap, panel, update)) return;
  const int lineHeight = LineHeight(dc);
  const Rect area = DrawingArea(panel, lineHeight);
  const Size size{area.right - area.left, area.bottom - area.top};
  if (preview.Stale || size.cx != preview.DrawnSize.cx || size.cy != preview.DrawnSize.cy)
    StartDrawing(preview, size);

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
        preview.Drawing ? "Drawing..." : "The drawing cannot be shown: " + preview.Error;
    TextOut(dc, panel.left + kCaptionInset, area.top + kGap,
            FitText(dc, text, textWidth, false).c_str(), -1);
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
