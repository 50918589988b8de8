// Painting: device contexts on a top-level window's picture, stock and made
// brushes and pens, the system font (found through fontconfig, drawn with
// cairo), monochrome bitmaps with memory contexts and block transfers,
// icons, cursors, beeps, screen size and saving a window as PNG.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/internal.h"

namespace dz {
namespace {

// The sixteen colours of the classic palette, by icon character '0'..'f'.
constexpr ColorRef kPalette[16] = {
    Rgb(0, 0, 0),       Rgb(128, 0, 0),   Rgb(0, 128, 0),   Rgb(128, 128, 0),
    Rgb(0, 0, 128),     Rgb(128, 0, 128), Rgb(0, 128, 128), Rgb(192, 192, 192),
    Rgb(128, 128, 128), Rgb(0, 0, 255),   Rgb(0, 255, 0),   Rgb(0, 255, 255),
    Rgb(255, 0, 0),     Rgb(255, 0, 255), Rgb(255, 255, 0), Rgb(255, 255, 255)};

std::string gFontFamily = "DejaVu Sans";

GdiObject NewGdi(GdiItem item) {
  System& s = Sys();
  GdiObject h = s.nextGdi++;
  s.gdi[h] = std::move(item);
  return h;
}

GdiItem* FindGdi(GdiObject h) {
  auto it = Sys().gdi.find(h);
  return it == Sys().gdi.end() ? nullptr : &it->second;
}

DcState* FindDc(DeviceContext dc) {
  auto it = Sys().dcs.find(dc);
  return it == Sys().dcs.end() ? nullptr : &it->second;
}

void EnsureStock() {
  System& s = Sys();
  if (s.stock[WHITE_BRUSH]) return;
  auto brush = [](ColorRef c, bool null) {
    GdiItem i;
    i.kind = GdiItem::Brush;
    i.color = c;
    i.null = null;
    i.stock = true;
    return NewGdi(i);
  };
  auto pen = [](ColorRef c, bool null) {
    GdiItem i;
    i.kind = GdiItem::Pen;
    i.color = c;
    i.null = null;
    i.stock = true;
    return NewGdi(i);
  };
  s.stock[WHITE_BRUSH] = brush(Rgb(255, 255, 255), false);
  s.stock[LTGRAY_BRUSH] = brush(Rgb(192, 192, 192), false);
  s.stock[GRAY_BRUSH] = brush(Rgb(128, 128, 128), false);
  s.stock[DKGRAY_BRUSH] = brush(Rgb(64, 64, 64), false);
  s.stock[BLACK_BRUSH] = brush(Rgb(0, 0, 0), false);
  s.stock[NULL_BRUSH] = brush(0, true);
  s.stock[WHITE_PEN] = pen(Rgb(255, 255, 255), false);
  s.stock[BLACK_PEN] = pen(Rgb(0, 0, 0), false);
  s.stock[NULL_PEN] = pen(0, true);
  GdiItem f;
  f.kind = GdiItem::Font;
  f.stock = true;
  s.stock[SYSTEM_FONT] = NewGdi(f);
}

// The clip of a window's client area in its top-level picture: the client
// rectangle cut by every ancestor's client area.
Rect VisibleClient(WindowHandle window) {
  Rect client;
  GetClientRect(window, &client);
  ScreenPoint o = ClientOrigin(window);
  Rect r{o.x, o.y, o.x + client.right, o.y + client.bottom};
  WindowObject* w = Find(window);
  while (w && w->child) {
    WindowObject* p = Find(w->parent);
    if (!p) break;
    Rect pc;
    GetClientRect(p->handle, &pc);
    ScreenPoint po = ClientOrigin(p->handle);
    Rect pr{po.x, po.y, po.x + pc.right, po.y + pc.bottom};
    IntersectRect(&r, r, pr);
    w = p;
  }
  return r;
}

DeviceContext MakeWindowDc(WindowHandle window, const Rect* paintClip) {
  System& s = Sys();
  EnsureStock();
  WindowObject* top = TopLevelOf(window);
  if (!top || !top->surface) return 0;
  DcState st;
  st.window = window;
  ScreenPoint o = ClientOrigin(window);
  st.originX = o.x;
  st.originY = o.y;
  st.clip = VisibleClient(window);
  if (paintClip) {
    Rect pc{paintClip->left + o.x, paintClip->top + o.y, paintClip->right + o.x,
            paintClip->bottom + o.y};
    IntersectRect(&st.clip, st.clip, pc);
  }
  st.pen = s.stock[BLACK_PEN];
  st.brush = s.stock[WHITE_BRUSH];
  st.font = s.stock[SYSTEM_FONT];
  st.cr = cairo_create(top->surface);
  cairo_rectangle(st.cr, st.clip.left, st.clip.top, st.clip.right - st.clip.left,
                  st.clip.bottom - st.clip.top);
  cairo_clip(st.cr);
  cairo_translate(st.cr, st.originX, st.originY);
  SelectSystemFont(st.cr);
  DeviceContext dc = s.nextDc++;
  s.dcs[dc] = st;
  return dc;
}

// A window context's drawing, noted in the picture's changed part when the
// context is given back.
void FreeDc(DeviceContext dc) {
  DcState* st = FindDc(dc);
  if (!st) return;
  if (!st->memory)
    if (WindowObject* top = TopLevelOf(st->window)) {
      Rect drawn = st->clip;
      if (st->drawnAll || IntersectRect(&drawn, st->drawn, st->clip)) MarkSurfaceDirty(*top, drawn);
    }
  if (st->cr) cairo_destroy(st->cr);
  Sys().dcs.erase(dc);
}

// Notes a drawing operation's extent (client pixels of the context).
void NoteDrawn(DcState& st, int left, int top, int right, int bottom) {
  st.drawn = UnionRect(
      st.drawn, Rect{st.originX + left, st.originY + top, st.originX + right, st.originY + bottom});
}

std::uint32_t ToPixel(ColorRef c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

bool BitAt(const GdiItem& bmp, int x, int y) {
  int stride = ((bmp.bitmapWidth + 15) / 16) * 2;
  std::size_t at = static_cast<std::size_t>(y * stride + x / 8);
  if (at >= bmp.bits.size()) return false;
  return (bmp.bits[at] >> (7 - x % 8)) & 1;
}

}  // namespace

void SetCairoColor(cairo_t* cr, ColorRef c) {
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                       ((c >> 16) & 0xFF) / 255.0);
}

bool IsUtf8(std::string_view text) {
  bool multibyte = false;
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    if (n > 1) multibyte = true;
    i += n;
  }
  return multibyte;
}

std::string Latin1ToUtf8(std::string_view text) {
  // Program texts are 8-bit Latin-1; a text that is already valid UTF-8
  // (as in a UTF-8 source file) is taken as it is.
  if (IsUtf8(text)) return std::string(text);
  std::string out;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void SelectSystemFont(cairo_t* cr) {
  cairo_select_font_face(cr, gFontFamily.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, Sys().fontSize);
}

double TextWidth(cairo_t* cr, std::string_view latin1) {
  std::string u = Latin1ToUtf8(latin1);
  cairo_text_extents_t te;
  cairo_text_extents(cr, u.c_str(), &te);
  return te.x_advance;
}

void MeasureSystemFont() {
  // The system font is a bold sans-serif face; fontconfig names the family
  // that is really installed for it.
  if (FcInit()) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:bold"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
        gFontFamily = reinterpret_cast<const char*>(family);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  System& s = Sys();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
  cairo_t* cr = cairo_create(surface);
  SelectSystemFont(cr);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  double width = TextWidth(cr, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
  s.charWidth = std::max(1, static_cast<int>(std::lround(width / 52.0)));
  s.ascent = static_cast<int>(std::ceil(fe.ascent));
  s.charHeight = static_cast<int>(std::ceil(fe.ascent + fe.descent)) + 1;
  s.menuHeight = s.charHeight + 4;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

cairo_t* DcCairo(DeviceContext dc) {
  DcState* st = FindDc(dc);
  if (!st) return nullptr;
  st->drawnAll = true;  // whatever is drawn with it is not followed
  return st->cr;
}

cairo_t* SurfaceContext(WindowHandle window, DeviceContext* dcOut) {
  *dcOut = MakeWindowDc(window, nullptr);
  return DcCairo(*dcOut);
}

// ---------------------------------------------------------------------------

DeviceContext BeginPaint(WindowHandle window, PaintStruct* paint) {
  WindowObject* w = Find(window);
  *paint = PaintStruct{};
  if (!w) return 0;
  Rect clip = w->invalid ? w->invalidRect : Rect{};
  if (!w->invalid) GetClientRect(window, &clip);
  bool erase = w->eraseNeeded;
  w->invalid = false;
  w->eraseNeeded = false;
  DeviceContext dc = MakeWindowDc(window, &clip);
  if (DcState* st = FindDc(dc)) st->drawnAll = true;
  paint->dc = dc;
  paint->paint = clip;
  if (erase) paint->erase = SendMessage(window, WM_ERASEBKGND, dc, 0) == 0;
  if (!w->child && w->menu)
    if (cairo_t* cr = cairo_create(w->surface)) {
      PaintMenuBar(*w, cr);
      cairo_destroy(cr);
      MarkSurfaceDirty(*w, Rect{0, 0, w->rect.right - w->rect.left, Sys().menuHeight});
    }
  return dc;
}

void EndPaint(WindowHandle window, const PaintStruct* paint) {
  FreeDc(paint->dc);
  if (WindowObject* top = TopLevelOf(window)) PresentWindow(top->handle);
}

DeviceContext GetDC(WindowHandle window) {
  return MakeWindowDc(window, nullptr);
}

int ReleaseDC(WindowHandle window, DeviceContext dc) {
  if (!FindDc(dc)) return 0;
  FreeDc(dc);
  if (WindowObject* top = TopLevelOf(window)) PresentWindow(top->handle);
  return 1;
}

GdiObject GetStockObject(StockObject which) {
  EnsureStock();
  return Sys().stock[which];
}

BrushHandle CreateSolidBrush(ColorRef color) {
  GdiItem i;
  i.kind = GdiItem::Brush;
  i.color = color;
  return NewGdi(i);
}

PenHandle CreatePen(int width, ColorRef color) {
  GdiItem i;
  i.kind = GdiItem::Pen;
  i.color = color;
  i.width = std::max(width, 1);
  return NewGdi(i);
}

GdiObject SelectObject(DeviceContext dc, GdiObject object) {
  DcState* st = FindDc(dc);
  GdiItem* item = FindGdi(object);
  if (!st || !item) return 0;
  GdiObject old = 0;
  switch (item->kind) {
    case GdiItem::Brush:
      old = st->brush;
      st->brush = object;
      break;
    case GdiItem::Pen:
      old = st->pen;
      st->pen = object;
      break;
    case GdiItem::Font:
      old = st->font;
      st->font = object;
      break;
    case GdiItem::Bitmap:
      if (!st->memory) return 0;
      old = st->bitmap;
      st->bitmap = object;
      break;
  }
  return old;
}

bool DeleteObject(GdiObject object) {
  GdiItem* item = FindGdi(object);
  if (!item || item->stock) return false;
  for (auto& [h, st] : Sys().dcs)
    if (st.brush == object || st.pen == object || st.bitmap == object) return false;
  Sys().gdi.erase(object);
  return true;
}

int FillRect(DeviceContext dc, const Rect& rect, BrushHandle brush) {
  DcState* st = FindDc(dc);
  GdiItem* b = FindGdi(brush);
  if (!st || !st->cr || !b || b->kind != GdiItem::Brush) return 0;
  if (b->null) return 1;
  SetCairoColor(st->cr, b->color);
  cairo_rectangle(st->cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  cairo_fill(st->cr);
  NoteDrawn(*st, rect.left, rect.top, rect.right, rect.bottom);
  return 1;
}

bool Rectangle(DeviceContext dc, int left, int top, int right, int bottom) {
  DcState* st = FindDc(dc);
  if (!st || !st->cr) return false;
  FillRect(dc, Rect{left, top, right, bottom}, st->brush);
  GdiItem* pen = FindGdi(st->pen);
  if (pen && !pen->null) {
    SetCairoColor(st->cr, pen->color);
    double w = pen->width;
    cairo_set_line_width(st->cr, w);
    cairo_rectangle(st->cr, left + w / 2, top + w / 2, right - left - w, bottom - top - w);
    cairo_stroke(st->cr);
    NoteDrawn(*st, left, top, right, bottom);
  }
  return true;
}

ScreenPoint MoveTo(DeviceContext dc, int x, int y) {
  DcState* st = FindDc(dc);
  if (!st) return {};
  ScreenPoint old = st->position;
  st->position = ScreenPoint{x, y};
  return old;
}

bool LineTo(DeviceContext dc, int x, int y) {
  DcState* st = FindDc(dc);
  if (!st || !st->cr) return false;
  GdiItem* pen = FindGdi(st->pen);
  ScreenPoint from = st->position;
  st->position = ScreenPoint{x, y};
  if (!pen || pen->null) return true;
  SetCairoColor(st->cr, pen->color);
  int w = pen->width;
  NoteDrawn(*st, std::min(from.x, x) - w, std::min(from.y, y) - w, std::max(from.x, x) + w + 1,
            std::max(from.y, y) + w + 1);
  if (from.y == y) {
    int a = std::min(from.x, x), b = std::max(from.x, x);
    if (x < from.x) ++a, ++b;  // the end point is excluded
    cairo_rectangle(st->cr, a, y - (w - 1) / 2, b - a, w);
    cairo_fill(st->cr);
  } else if (from.x == x) {
    int a = std::min(from.y, y), b = std::max(from.y, y);
    if (y < from.y) ++a, ++b;
    cairo_rectangle(st->cr, x - (w - 1) / 2, a, w, b - a);
    cairo_fill(st->cr);
  } else {
    cairo_set_line_width(st->cr, w);
    cairo_move_to(st->cr, from.x + 0.5, from.y + 0.5);
    cairo_line_to(st->cr, x + 0.5, y + 0.5);
    cairo_stroke(st->cr);
  }
  return true;
}

int SetBkMode(DeviceContext dc, int mode) {
  DcState* st = FindDc(dc);
  if (!st) return 0;
  int old = st->bkMode;
  st->bkMode = mode;
  return old;
}

ColorRef SetBkColor(DeviceContext dc, ColorRef color) {
  DcState* st = FindDc(dc);
  if (!st) return 0;
  ColorRef old = st->bkColor;
  st->bkColor = color;
  return old;
}

ColorRef SetTextColor(DeviceContext dc, ColorRef color) {
  DcState* st = FindDc(dc);
  if (!st) return 0;
  ColorRef old = st->textColor;
  st->textColor = color;
  return old;
}

bool TextOut(DeviceContext dc, int x, int y, const char* text, int length) {
  DcState* st = FindDc(dc);
  if (!st || !st->cr || !text) return false;
  std::string_view t = length < 0 ? std::string_view(text)
                                  : std::string_view(text, static_cast<std::size_t>(length));
  Size extent = GetTextExtent(dc, t.data(), static_cast<int>(t.size()));
  if (st->bkMode == OPAQUE) {
    SetCairoColor(st->cr, st->bkColor);
    cairo_rectangle(st->cr, x, y, extent.cx, extent.cy);
    cairo_fill(st->cr);
  }
  SetCairoColor(st->cr, st->textColor);
  cairo_move_to(st->cr, x, y + Sys().ascent);
  std::string u = Latin1ToUtf8(t);
  cairo_show_text(st->cr, u.c_str());
  // Glyphs may reach a little beyond their advance.
  NoteDrawn(*st, x - 2, y, x + extent.cx + 4, y + extent.cy + 2);
  return true;
}

Size GetTextExtent(DeviceContext dc, const char* text, int length) {
  (void)dc;
  if (!text) return {};
  std::string_view t = length < 0 ? std::string_view(text)
                                  : std::string_view(text, static_cast<std::size_t>(length));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(surface);
  SelectSystemFont(cr);
  int width = static_cast<int>(std::lround(TextWidth(cr, t)));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return Size{width, Sys().charHeight};
}

bool GetTextMetrics(DeviceContext dc, TextMetrics* metrics) {
  (void)dc;
  *metrics = TextMetrics{Sys().charHeight, Sys().ascent, Sys().charWidth};
  return true;
}

Size GetDialogBaseUnits() {
  return Size{Sys().charWidth, Sys().charHeight};
}

// ---------------------------------------------------------------------------
// Bitmaps

BitmapHandle CreateBitmap(int width, int height, const std::uint8_t* bits) {
  if (width <= 0 || height <= 0) return 0;
  GdiItem i;
  i.kind = GdiItem::Bitmap;
  i.bitmapWidth = width;
  i.bitmapHeight = height;
  std::size_t size = static_cast<std::size_t>(((width + 15) / 16) * 2 * height);
  i.bits.assign(size, 0);
  if (bits) std::memcpy(i.bits.data(), bits, size);
  return NewGdi(i);
}

BitmapHandle LoadBitmap(const char* name) {
  if (!name) return 0;
  for (const auto& table : Sys().resources)
    for (const auto& b : table.bitmaps)
      if (std::strcmp(b.name, name) == 0) return CreateBitmap(b.width, b.height, b.bits);
  return 0;
}

Size GetBitmapSize(BitmapHandle bitmap) {
  GdiItem* b = FindGdi(bitmap);
  if (!b || b->kind != GdiItem::Bitmap) return {};
  return Size{b->bitmapWidth, b->bitmapHeight};
}

DeviceContext CreateCompatibleDC(DeviceContext dc) {
  (void)dc;
  EnsureStock();
  DcState st;
  st.memory = true;
  DeviceContext h = Sys().nextDc++;
  Sys().dcs[h] = st;
  return h;
}

bool DeleteDC(DeviceContext dc) {
  DcState* st = FindDc(dc);
  if (!st || !st->memory) return false;
  FreeDc(dc);
  return true;
}

bool BitBlt(DeviceContext dest, int x, int y, int width, int height, DeviceContext source,
            int sourceX, int sourceY, RasterOp op) {
  DcState* d = FindDc(dest);
  DcState* s = FindDc(source);
  if (!d || !s || d->memory || !s->memory) return false;
  GdiItem* bmp = FindGdi(s->bitmap);
  WindowObject* top = TopLevelOf(d->window);
  if (!bmp || !top || !top->surface) return false;
  cairo_surface_flush(top->surface);
  unsigned char* data = cairo_image_surface_get_data(top->surface);
  int stride = cairo_image_surface_get_stride(top->surface);
  std::uint32_t setColor = ToPixel(d->bkColor);
  std::uint32_t clearColor = ToPixel(d->textColor);
  for (int row = 0; row < height; ++row) {
    int sy = sourceY + row;
    int py = d->originY + y + row;
    if (sy < 0 || sy >= bmp->bitmapHeight || py < d->clip.top || py >= d->clip.bottom) continue;
    auto* line = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(py) * stride);
    for (int col = 0; col < width; ++col) {
      int sx = sourceX + col;
      int px = d->originX + x + col;
      if (sx < 0 || sx >= bmp->bitmapWidth || px < d->clip.left || px >= d->clip.right) continue;
      std::uint32_t src = BitAt(*bmp, sx, sy) ? setColor : clearColor;
      std::uint32_t& dst = line[px];
      switch (op) {
        case SRCCOPY:
          dst = src;
          break;
        case SRCAND:
          dst = (src & dst) & 0xFFFFFF;
          break;
        case MERGEPAINT:
          dst = ((~src) | dst) & 0xFFFFFF;
          break;
        default:
          return false;
      }
    }
  }
  cairo_surface_mark_dirty(top->surface);
  NoteDrawn(*d, x, y, x + width, y + height);
  return true;
}

// ---------------------------------------------------------------------------
// Icons, cursors, beeps, screen

IconHandle LoadIcon(const char* name) {
  if (!name) return nullptr;
  for (const auto& table : Sys().resources)
    for (const auto& icon : table.icons)
      if (std::strcmp(icon.name, name) == 0) return &icon;
  return nullptr;
}

bool DrawIcon(DeviceContext dc, int x, int y, IconHandle icon) {
  DcState* st = FindDc(dc);
  cairo_t* cr = st ? st->cr : nullptr;
  if (!cr || !icon) return false;
  NoteDrawn(*st, x, y, x + icon->width, y + icon->height);
  for (int row = 0; row < icon->height; ++row) {
    const char* line = icon->rows[row];
    for (int col = 0; col < icon->width && line[col]; ++col) {
      char c = line[col];
      int index = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (index < 0) continue;
      SetCairoColor(cr, kPalette[index]);
      cairo_rectangle(cr, x + col, y + row, 1, 1);
      cairo_fill(cr);
    }
  }
  return true;
}

CursorHandle LoadCursor(SystemCursor which) {
  return which == SystemCursor::Wait ? CursorHandle::Wait : CursorHandle::Arrow;
}

CursorHandle SetCursor(CursorHandle cursor) {
  CursorHandle old = Sys().cursor;
  Sys().cursor = cursor;
  Sys().native->SetCursorShape(cursor);
  return old;
}

void MessageBeep(unsigned type) {
  (void)type;
  ++Sys().beeps;
  Sys().native->Beep();
}

int GetDeviceCaps(DeviceContext dc, int index) {
  (void)dc;
  Size screen = Sys().native->ScreenSize();
  if (index == HORZRES) return screen.cx;
  if (index == VERTRES) return screen.cy;
  return 0;
}

int GetSystemMetrics(int index) {
  Size screen = Sys().native->ScreenSize();
  if (index == SM_CXSCREEN) return screen.cx;
  if (index == SM_CYSCREEN) return screen.cy;
  return 0;
}

bool SaveWindowPng(WindowHandle window, const char* path) {
  WindowObject* w = Find(window);
  if (!w || !path) return false;
  WindowObject* top = TopLevelOf(window);
  UpdateWindow(top->handle);
  if (!top->surface) return false;
  cairo_surface_flush(top->surface);
  if (!w->child) return cairo_surface_write_to_png(top->surface, path) == CAIRO_STATUS_SUCCESS;
  Rect r;
  GetClientRect(window, &r);
  ScreenPoint o = ClientOrigin(window);
  cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.right, r.bottom);
  cairo_t* cr = cairo_create(part);
  cairo_set_source_surface(cr, top->surface, -o.x, -o.y);
  cairo_paint(cr);
  cairo_destroy(cr);
  bool ok = cairo_surface_write_to_png(part, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(part);
  return ok;
}

// ---------------------------------------------------------------------------
// Labels

std::string StripMnemonic(std::string_view text, char* mnemonic, int* underlineAt) {
  std::string out;
  if (mnemonic) *mnemonic = 0;
  if (underlineAt) *underlineAt = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&') {
        if (mnemonic && !*mnemonic)
          *mnemonic = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        if (underlineAt && *underlineAt < 0) *underlineAt = static_cast<int>(out.size());
      }
    }
    out += text[i];
  }
  return out;
}

namespace {

// The position after the character at i: one byte, or a whole UTF-8 sequence.
std::size_t NextChar(const std::string& text, bool utf8, std::size_t i) {
  ++i;
  while (utf8 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  return i;
}

}  // namespace

void DrawLabel(cairo_t* cr, const Rect& r, std::string_view text, int align, bool noPrefix,
               bool wrap) {
  System& s = Sys();
  char mnemonic = 0;
  int underline = -1;
  std::string plain = noPrefix ? std::string(text) : StripMnemonic(text, &mnemonic, &underline);
  // Break into lines at '\n', and wrap at blanks when a line is too wide.
  struct Line {
    std::size_t start, length;
  };
  std::vector<Line> lines;
  const bool utf8 = IsUtf8(plain);
  double maxWidth = r.right - r.left;
  std::size_t pos = 0;
  while (pos <= plain.size()) {
    std::size_t end = plain.find('\n', pos);
    if (end == std::string::npos) end = plain.size();
    std::size_t start = pos;
    while (wrap && start < end &&
           TextWidth(cr, std::string_view(plain).substr(start, end - start)) > maxWidth) {
      std::size_t cut = end;
      while (cut > start &&
             (plain[cut - 1] != ' ' ||
              TextWidth(cr, std::string_view(plain).substr(start, cut - 1 - start)) > maxWidth))
        --cut;
      if (cut <= start + 1) {
        // A word wider than the line (a long path): broken where it reaches
        // the edge, after its last backslash or slash before that if any.
        std::size_t fit = NextChar(plain, utf8, start);
        while (fit < end) {
          std::size_t next = NextChar(plain, utf8, fit);
          if (TextWidth(cr, std::string_view(plain).substr(start, next - start)) > maxWidth) break;
          fit = next;
        }
        const std::size_t separator = plain.find_last_of("\\/", fit - 1);
        if (fit < end && separator != std::string::npos && separator > start) fit = separator + 1;
        lines.push_back(Line{start, fit - start});
        start = fit;
        continue;
      }
      lines.push_back(Line{start, cut - 1 - start});
      start = cut;
    }
    lines.push_back(Line{start, end - start});
    pos = end + 1;
  }
  cairo_save(cr);
  cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_clip(cr);
  int y = r.top;
  for (const Line& line : lines) {
    std::string_view part = std::string_view(plain).substr(line.start, line.length);
    double width = TextWidth(cr, part);
    double x = align == 1 ? r.left + (maxWidth - width) / 2 : align == 2 ? r.right - width : r.left;
    x = std::floor(x);
    std::string u = Latin1ToUtf8(part);
    cairo_move_to(cr, x, y + s.ascent);
    cairo_show_text(cr, u.c_str());
    if (underline >= 0 && static_cast<std::size_t>(underline) >= line.start &&
        static_cast<std::size_t>(underline) < line.start + line.length) {
      std::size_t at = static_cast<std::size_t>(underline) - line.start;
      double ux = x + TextWidth(cr, part.substr(0, at));
      double uw = TextWidth(cr, part.substr(at, 1));
      cairo_rectangle(cr, std::floor(ux), y + s.ascent + 1, std::ceil(uw), 1);
      cairo_fill(cr);
    }
    y += s.charHeight;
  }
  cairo_restore(cr);
}

void DrawFocusRect(cairo_t* cr, const Rect& r) {
  // A dotted frame: every other pixel.
  for (int x = r.left; x < r.right; x += 2) {
    cairo_rectangle(cr, x, r.top, 1, 1);
    cairo_rectangle(cr, x, r.bottom - 1, 1, 1);
  }
  for (int y = r.top; y < r.bottom; y += 2) {
    cairo_rectangle(cr, r.left, y, 1, 1);
    cairo_rectangle(cr, r.right - 1, y, 1, 1);
  }
  cairo_fill(cr);
}

}  // namespace dz
