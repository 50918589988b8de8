// The controls of dialogs: static texts and icons, push and radio buttons,
// group boxes, the single-line edit field and the list box, each drawn in
// the classic look (light-grey faces, black frames) and driven by the same
// mouse and keyboard messages as any window.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/internal.h"

namespace dz {
namespace {

constexpr ColorRef kFace = Rgb(192, 192, 192);
constexpr ColorRef kShadow = Rgb(128, 128, 128);
constexpr ColorRef kHighlight = Rgb(0, 0, 128);
constexpr int kScrollWidth = 16;

void Notify(WindowObject& w, std::uint16_t code) {
  if (!w.child) return;
  SendMessage(w.parent, WM_COMMAND, static_cast<WParam>(w.id),
              MakeLong(static_cast<std::uint16_t>(w.handle), code));
}

void Fill(cairo_t* cr, const Rect& r, ColorRef c) {
  SetCairoColor(cr, c);
  cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_fill(cr);
}

void Frame(cairo_t* cr, const Rect& r, ColorRef c, int width) {
  Fill(cr, Rect{r.left, r.top, r.right, r.top + width}, c);
  Fill(cr, Rect{r.left, r.bottom - width, r.right, r.bottom}, c);
  Fill(cr, Rect{r.left, r.top, r.left + width, r.bottom}, c);
  Fill(cr, Rect{r.right - width, r.top, r.right, r.bottom}, c);
}

bool HasFocus(const WindowObject& w) {
  return Sys().focus == w.handle;
}

int Align(const WindowObject& w) {
  if ((w.style & 0x3) == SS_CENTER) return 1;
  if ((w.style & 0x3) == SS_RIGHT) return 2;
  return 0;
}

// The radio buttons of w's group, in order.
std::vector<WindowObject*> GroupOf(WindowObject& w) {
  std::vector<WindowObject*> group;
  WindowObject* parent = Find(w.parent);
  if (!parent) return group;
  auto& sib = parent->children;
  auto self = std::find(sib.begin(), sib.end(), w.handle);
  if (self == sib.end()) return group;
  auto start = self;
  while (start != sib.begin()) {
    WindowObject* s = Find(*start);
    if (s && (s->style & WS_GROUP)) break;
    --start;
  }
  for (auto it = start; it != sib.end(); ++it) {
    WindowObject* s = Find(*it);
    if (!s) continue;
    if (it != start && (s->style & WS_GROUP)) break;
    if (s->kind == ClassKind::Radio) group.push_back(s);
  }
  return group;
}

void Press(WindowObject& w) {
  if (w.kind == ClassKind::Radio) {
    for (WindowObject* r : GroupOf(w)) {
      bool check = r == &w;
      if (r->checked != check) {
        r->checked = check;
        InvalidateRect(r->handle, nullptr, true);
      }
    }
  }
  Notify(w, BN_CLICKED);
}

// ---------------------------------------------------------------------------
// Painting

void PaintButton(WindowObject& w, cairo_t* cr, const Rect& r) {
  bool focus = HasFocus(w);
  Fill(cr, r, kFace);
  int frame = w.isDefault ? 2 : 1;
  Frame(cr, r, Rgb(0, 0, 0), frame);
  Rect inner{r.left + frame, r.top + frame, r.right - frame, r.bottom - frame};
  if (w.pressed) {
    Fill(cr, Rect{inner.left, inner.top, inner.right, inner.top + 1}, kShadow);
    Fill(cr, Rect{inner.left, inner.top, inner.left + 1, inner.bottom}, kShadow);
  } else {
    Fill(cr, Rect{inner.left, inner.top, inner.right - 1, inner.top + 1}, Rgb(255, 255, 255));
    Fill(cr, Rect{inner.left, inner.top, inner.left + 1, inner.bottom - 1}, Rgb(255, 255, 255));
    Fill(cr, Rect{inner.left, inner.bottom - 2, inner.right, inner.bottom}, kShadow);
    Fill(cr, Rect{inner.right - 2, inner.top, inner.right, inner.bottom}, kShadow);
  }
  int shift = w.pressed ? 1 : 0;
  int textTop = r.top + (r.bottom - r.top - Sys().charHeight) / 2 + shift;
  SetCairoColor(cr, IsUsableColor(w) ? Rgb(0, 0, 0) : kShadow);
  Rect label{r.left + 2 + shift, textTop, r.right - 2 + shift, textTop + Sys().charHeight};
  DrawLabel(cr, label, w.text, 1, false, false);
  if (focus) {
    std::string plain = StripMnemonic(w.text, nullptr, nullptr);
    int width = static_cast<int>(TextWidth(cr, plain));
    int left = r.left + (r.right - r.left - width) / 2 - 2 + shift;
    SetCairoColor(cr, Rgb(0, 0, 0));
    DrawFocusRect(cr,
                  Rect{std::max(left, inner.left + 1), textTop - 1,
                       std::min(left + width + 4, inner.right - 1), textTop + Sys().charHeight});
  }
}

void PaintRadio(WindowObject& w, cairo_t* cr, const Rect& r) {
  Fill(cr, r, kFace);
  int size = 12;
  double cx = r.left + size / 2.0 + 0.5;
  double cy = r.top + (r.bottom - r.top) / 2.0;
  cairo_arc(cr, cx, cy, size / 2.0, 0, 6.283185307179586);
  SetCairoColor(cr, Rgb(255, 255, 255));
  cairo_fill_preserve(cr);
  SetCairoColor(cr, Rgb(0, 0, 0));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  if (w.checked) {
    cairo_arc(cr, cx, cy, size / 4.0, 0, 6.283185307179586);
    cairo_fill(cr);
  }
  int textTop = r.top + (r.bottom - r.top - Sys().charHeight) / 2;
  Rect label{r.left + size + 4, textTop, r.right, textTop + Sys().charHeight};
  SetCairoColor(cr, Rgb(0, 0, 0));
  DrawLabel(cr, label, w.text, 0, false, false);
  if (HasFocus(w)) {
    std::string plain = StripMnemonic(w.text, nullptr, nullptr);
    int width = static_cast<int>(TextWidth(cr, plain));
    DrawFocusRect(cr, Rect{label.left - 1, label.top, std::min(label.left + width + 2, r.right),
                           label.bottom});
  }
}

void PaintGroupBox(WindowObject& w, cairo_t* cr, const Rect& r) {
  int half = Sys().charHeight / 2;
  Frame(cr, Rect{r.left, r.top + half, r.right, r.bottom}, Rgb(0, 0, 0), 1);
  std::string plain = StripMnemonic(w.text, nullptr, nullptr);
  if (!plain.empty()) {
    int width = static_cast<int>(TextWidth(cr, plain));
    Fill(cr, Rect{r.left + 6, r.top, r.left + 10 + width, r.top + Sys().charHeight}, kFace);
    SetCairoColor(cr, Rgb(0, 0, 0));
    DrawLabel(cr, Rect{r.left + 8, r.top, r.right, r.top + Sys().charHeight}, w.text, 0, false,
              false);
  }
}

int EditTextX(const WindowObject& w) {
  return ((w.style & WS_BORDER) ? 3 : 0) - w.scrollX;
}

void PaintEdit(WindowObject& w, cairo_t* cr, const Rect& r) {
  Fill(cr, r, Rgb(255, 255, 255));
  if (w.style & WS_BORDER) Frame(cr, r, Rgb(0, 0, 0), 1);
  Rect inner = (w.style & WS_BORDER) ? Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1} : r;
  cairo_save(cr);
  cairo_rectangle(cr, inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top);
  cairo_clip(cr);
  int textTop = r.top + (r.bottom - r.top - Sys().charHeight) / 2;
  int x0 = EditTextX(w);
  int a = std::min(w.caret, w.selAnchor), b = std::max(w.caret, w.selAnchor);
  std::string_view t = w.editText;
  std::string u = Latin1ToUtf8(t);
  SetCairoColor(cr, Rgb(0, 0, 0));
  cairo_move_to(cr, x0, textTop + Sys().ascent);
  cairo_show_text(cr, u.c_str());
  if (HasFocus(w) && a != b) {
    int xa = x0 + static_cast<int>(TextWidth(cr, t.substr(0, static_cast<std::size_t>(a))));
    int xb = x0 + static_cast<int>(TextWidth(cr, t.substr(0, static_cast<std::size_t>(b))));
    Fill(cr, Rect{xa, textTop, xb, textTop + Sys().charHeight}, kHighlight);
    SetCairoColor(cr, Rgb(255, 255, 255));
    cairo_move_to(cr, xa, textTop + Sys().ascent);
    std::string sel =
        Latin1ToUtf8(t.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a)));
    cairo_show_text(cr, sel.c_str());
  } else if (HasFocus(w)) {
    int xc = x0 + static_cast<int>(TextWidth(cr, t.substr(0, static_cast<std::size_t>(w.caret))));
    Fill(cr, Rect{xc, textTop, xc + 1, textTop + Sys().charHeight}, Rgb(0, 0, 0));
  }
  cairo_restore(cr);
}

int RowHeight() {
  return Sys().charHeight;
}

int VisibleRows(const WindowObject& w) {
  int h = w.rect.bottom - w.rect.top - 2;
  return std::max(1, h / RowHeight());
}

bool ShowsScrollBar(const WindowObject& w) {
  return (w.style & WS_VSCROLL) && static_cast<int>(w.items.size()) > VisibleRows(w);
}

int MaxTop(const WindowObject& w) {
  return std::max(0, static_cast<int>(w.items.size()) - VisibleRows(w));
}

void DrawArrow(cairo_t* cr, const Rect& r, bool up) {
  Fill(cr, r, kFace);
  Frame(cr, r, Rgb(0, 0, 0), 1);
  double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  SetCairoColor(cr, Rgb(0, 0, 0));
  cairo_move_to(cr, cx - 4, up ? cy + 2 : cy - 2);
  cairo_line_to(cr, cx + 4, up ? cy + 2 : cy - 2);
  cairo_line_to(cr, cx, up ? cy - 2 : cy + 2);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void PaintListBox(WindowObject& w, cairo_t* cr, const Rect& r) {
  Fill(cr, r, Rgb(255, 255, 255));
  if (w.style & WS_BORDER) Frame(cr, r, Rgb(0, 0, 0), 1);
  bool bar = ShowsScrollBar(w);
  int right = r.right - 1 - (bar ? kScrollWidth - 1 : 0);
  int rows = VisibleRows(w);
  for (int i = 0; i < rows; ++i) {
    int index = w.topIndex + i;
    if (index >= static_cast<int>(w.items.size())) break;
    Rect row{r.left + 1, r.top + 1 + i * RowHeight(), right, r.top + 1 + (i + 1) * RowHeight()};
    bool sel = index == w.selected;
    if (sel) Fill(cr, row, kHighlight);
    SetCairoColor(cr, sel ? Rgb(255, 255, 255) : Rgb(0, 0, 0));
    DrawLabel(cr, Rect{row.left + 2, row.top, row.right, row.bottom},
              w.items[static_cast<std::size_t>(index)], 0, true, false);
    if (sel && HasFocus(w)) {
      SetCairoColor(cr, Rgb(255, 255, 255));
      DrawFocusRect(cr, row);
    }
  }
  if (bar) {
    Rect track{right, r.top, r.right, r.bottom};
    Fill(cr, track, kFace);
    Frame(cr, track, Rgb(0, 0, 0), 1);
    DrawArrow(cr, Rect{right, r.top, r.right, r.top + kScrollWidth}, true);
    DrawArrow(cr, Rect{right, r.bottom - kScrollWidth, r.right, r.bottom}, false);
    int span = (r.bottom - r.top) - 3 * kScrollWidth;
    int maxTop = MaxTop(w);
    int thumbTop = r.top + kScrollWidth + (maxTop > 0 ? span * w.topIndex / maxTop : 0);
    Rect thumb{right, thumbTop, r.right, thumbTop + kScrollWidth};
    Fill(cr, thumb, kFace);
    Frame(cr, thumb, Rgb(0, 0, 0), 1);
  }
}

void PaintControl(WindowObject& w) {
  PaintStruct ps;
  BeginPaint(w.handle, &ps);
  cairo_t* cr = DcCairo(ps.dc);
  if (cr) {
    Rect r;
    GetClientRect(w.handle, &r);
    switch (w.kind) {
      case ClassKind::Static:
        Fill(cr, r, kFace);
        SetCairoColor(cr, Rgb(0, 0, 0));
        DrawLabel(cr, r, w.text, Align(w), (w.style & SS_NOPREFIX) != 0, true);
        break;
      case ClassKind::Icon:
        Fill(cr, r, kFace);
        DrawIcon(ps.dc, 0, 0, LoadIcon(w.text.c_str()));
        break;
      case ClassKind::Button:
        PaintButton(w, cr, r);
        break;
      case ClassKind::Radio:
        PaintRadio(w, cr, r);
        break;
      case ClassKind::GroupBox:
        PaintGroupBox(w, cr, r);
        break;
      case ClassKind::Edit:
        PaintEdit(w, cr, r);
        break;
      case ClassKind::ListBox:
        PaintListBox(w, cr, r);
        break;
      default:
        break;
    }
  }
  EndPaint(w.handle, &ps);
}

// ---------------------------------------------------------------------------
// Edit field

void EditKeepCaretVisible(WindowObject& w) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(s);
  SelectSystemFont(cr);
  int x = static_cast<int>(
      TextWidth(cr, std::string_view(w.editText).substr(0, static_cast<std::size_t>(w.caret))));
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  int width = (w.rect.right - w.rect.left) - 6;
  if (x - w.scrollX > width) w.scrollX = x - width + width / 3;
  if (x - w.scrollX < 0) w.scrollX = std::max(0, x - width / 3);
  InvalidateRect(w.handle, nullptr, true);
}

void EditDeleteSelection(WindowObject& w) {
  int a = std::min(w.caret, w.selAnchor), b = std::max(w.caret, w.selAnchor);
  w.editText.erase(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
  w.caret = w.selAnchor = a;
}

int EditHit(WindowObject& w, int x) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(s);
  SelectSystemFont(cr);
  int best = 0;
  int x0 = EditTextX(w);
  for (int i = 0; i <= static_cast<int>(w.editText.size()); ++i) {
    int cx = x0 + static_cast<int>(TextWidth(
                      cr, std::string_view(w.editText).substr(0, static_cast<std::size_t>(i))));
    if (cx <= x + 2) best = i;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return best;
}

// Texts that are UTF-8 (Linux names are) are edited a character at a time,
// not a byte at a time.
int EditStep(const WindowObject& w, int at, int direction) {
  const std::string& t = w.editText;
  const int n = static_cast<int>(t.size());
  at = std::clamp(at + direction, 0, n);
  if (!IsUtf8(t)) return at;
  while (at > 0 && at < n &&
         (static_cast<unsigned char>(t[static_cast<std::size_t>(at)]) & 0xC0) == 0x80)
    at += direction;
  return at;
}

// Inserts text at the caret in place of the selection, as far as the
// field's limit allows (whole characters only).
void EditInsert(WindowObject& w, std::string text) {
  EditDeleteSelection(w);
  const std::size_t room =
      static_cast<std::size_t>(std::max(0, w.editLimit - static_cast<int>(w.editText.size())));
  if (text.size() > room) {
    MessageBeep(0);
    text.resize(room);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
      text.pop_back();
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
  }
  if (text.empty()) return;
  w.editText.insert(static_cast<std::size_t>(w.caret), text);
  w.caret += static_cast<int>(text.size());
  w.selAnchor = w.caret;
  EditKeepCaretVisible(w);
  Notify(w, EN_CHANGE);
}

LResult EditMessage(WindowObject& w, MessageId message, WParam wParam, LParam lParam) {
  int length = static_cast<int>(w.editText.size());
  switch (message) {
    case WM_SETTEXT:
      w.editText = std::string(reinterpret_cast<const char*>(lParam)).substr(0, kMaxWindowText);
      w.caret = w.selAnchor = 0;
      w.scrollX = 0;
      InvalidateRect(w.handle, nullptr, true);
      return 1;
    case WM_GETTEXT: {
      auto size = static_cast<std::size_t>(wParam);
      if (size == 0) return 0;
      std::size_t n = std::min(size - 1, w.editText.size());
      std::memcpy(reinterpret_cast<char*>(lParam), w.editText.data(), n);
      reinterpret_cast<char*>(lParam)[n] = '\0';
      return static_cast<LResult>(n);
    }
    case WM_GETTEXTLENGTH:
      return length;
    case EM_SETSEL: {
      int a = LowWord(lParam), b = HighWord(lParam);
      w.selAnchor = std::clamp(a, 0, length);
      w.caret = std::clamp(b, 0, length);
      EditKeepCaretVisible(w);
      return 1;
    }
    case EM_LIMITTEXT:
      w.editLimit =
          wParam == 0 || wParam > kMaxWindowText ? kMaxWindowText : static_cast<int>(wParam);
      return 0;
    case EM_GETSEL:
      return MakeLong(static_cast<std::uint16_t>(std::min(w.caret, w.selAnchor)),
                      static_cast<std::uint16_t>(std::max(w.caret, w.selAnchor)));
    case WM_LBUTTONDOWN:
      SetFocus(w.handle);
      w.caret = w.selAnchor = EditHit(w, static_cast<std::int16_t>(LowWord(lParam)));
      EditKeepCaretVisible(w);
      return 0;
    case WM_KEYDOWN: {
      bool shift = IsKeyDown(VK_SHIFT);
      int old = w.caret;
      switch (wParam) {
        case VK_LEFT:
          w.caret = EditStep(w, w.caret, -1);
          break;
        case VK_RIGHT:
          w.caret = EditStep(w, w.caret, 1);
          break;
        case VK_HOME:
          w.caret = 0;
          break;
        case VK_END:
          w.caret = length;
          break;
        case VK_BACK:
          if (w.caret != w.selAnchor) {
            EditDeleteSelection(w);
          } else if (w.caret > 0) {
            const int from = EditStep(w, w.caret, -1);
            w.editText.erase(static_cast<std::size_t>(from),
                             static_cast<std::size_t>(w.caret - from));
            w.selAnchor = w.caret = from;
          }
          EditKeepCaretVisible(w);
          Notify(w, EN_CHANGE);
          return 0;
        case VK_DELETE:
          if (w.caret != w.selAnchor) {
            EditDeleteSelection(w);
          } else if (w.caret < length) {
            const int to = EditStep(w, w.caret, 1);
            w.editText.erase(static_cast<std::size_t>(w.caret),
                             static_cast<std::size_t>(to - w.caret));
          }
          EditKeepCaretVisible(w);
          Notify(w, EN_CHANGE);
          return 0;
        case 'V':
          // Ctrl+V pastes the first line of what was copied.
          if (IsKeyDown(VK_CONTROL)) {
            std::string text = Sys().native->PastedText(w.handle);
            text = text.substr(0, text.find_first_of("\r\n"));
            text.erase(std::remove_if(text.begin(), text.end(),
                                      [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                       text.end());
            if (w.style & ES_LOWERCASE) AnsiLower(text.data());
            EditInsert(w, text);
          }
          return 0;
        default:
          return 0;
      }
      (void)old;
      if (!shift) w.selAnchor = w.caret;
      EditKeepCaretVisible(w);
      return 0;
    }
    case WM_CHAR: {
      auto c = static_cast<unsigned char>(wParam);
      if (c < 0x20 || c == 0x7F) return 0;
      if ((w.style & ES_LOWERCASE) && c < 0x80) c = static_cast<unsigned char>(std::tolower(c));
      if ((w.style & ES_LOWERCASE) && c >= 0xC0 && c <= 0xDE && c != 0xD7)
        c = static_cast<unsigned char>(c + 0x20);
      // A typed character beyond ASCII (Latin-1) goes in as UTF-8, as Linux
      // names are written, unless the field holds a Latin-1 text.
      const bool latin1 = !IsUtf8(w.editText) && std::any_of(w.editText.begin(), w.editText.end(),
                                                             [](char ch) { return ch & 0x80; });
      if (c < 0x80 || latin1)
        EditInsert(w, std::string(1, static_cast<char>(c)));
      else
        EditInsert(w, {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))});
      return 0;
    }
    default:
      return -2;
  }
}

// ---------------------------------------------------------------------------
// List box

void ListScrollTo(WindowObject& w, int top) {
  top = std::clamp(top, 0, MaxTop(w));
  if (top != w.topIndex) {
    w.topIndex = top;
    InvalidateRect(w.handle, nullptr, true);
  }
}

void ListSelect(WindowObject& w, int index, bool notify) {
  int count = static_cast<int>(w.items.size());
  if (count == 0) return;
  index = std::clamp(index, 0, count - 1);
  w.selected = index;
  if (index < w.topIndex) ListScrollTo(w, index);
  if (index >= w.topIndex + VisibleRows(w)) ListScrollTo(w, index - VisibleRows(w) + 1);
  InvalidateRect(w.handle, nullptr, true);
  if (notify && (w.style & LBS_NOTIFY)) Notify(w, LBN_SELCHANGE);
}

int CompareNoCase(const std::string& a, const std::string& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    int ca = std::tolower(static_cast<unsigned char>(a[i]));
    int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

LResult ListMessage(WindowObject& w, MessageId message, WParam wParam, LParam lParam) {
  int count = static_cast<int>(w.items.size());
  switch (message) {
    case LB_ADDSTRING: {
      if (count >= kMaxListItems) return LB_ERR;
      std::string item(reinterpret_cast<const char*>(lParam));
      auto at = w.items.end();
      if (w.style & LBS_SORT)
        at = std::upper_bound(
            w.items.begin(), w.items.end(), item,
            [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
      auto index = at - w.items.begin();
      w.items.insert(at, item);
      if (w.selected >= index) ++w.selected;
      InvalidateRect(w.handle, nullptr, true);
      return static_cast<LResult>(index);
    }
    case LB_RESETCONTENT:
      w.items.clear();
      w.selected = -1;
      w.topIndex = 0;
      InvalidateRect(w.handle, nullptr, true);
      return 0;
    case LB_GETCOUNT:
      return count;
    case LB_GETCURSEL:
      return w.selected < 0 ? LB_ERR : w.selected;
    case LB_SETCURSEL: {
      auto index = static_cast<int>(static_cast<std::intptr_t>(wParam));
      if (index < 0 || index >= count) {
        w.selected = -1;
        InvalidateRect(w.handle, nullptr, true);
        return LB_ERR;
      }
      ListSelect(w, index, false);
      return index;
    }
    case LB_GETTEXT: {
      auto index = static_cast<int>(wParam);
      if (index < 0 || index >= count) return LB_ERR;
      const std::string& item = w.items[static_cast<std::size_t>(index)];
      std::size_t n = std::min<std::size_t>(item.size(), kMaxWindowText);
      std::memcpy(reinterpret_cast<char*>(lParam), item.data(), n);
      reinterpret_cast<char*>(lParam)[n] = '\0';
      return static_cast<LResult>(n);
    }
    case LB_GETTEXTLEN: {
      auto index = static_cast<int>(wParam);
      if (index < 0 || index >= count) return LB_ERR;
      return static_cast<LResult>(w.items[static_cast<std::size_t>(index)].size());
    }
    case LB_GETTOPINDEX:
      return w.topIndex;
    case LB_SETTOPINDEX: {
      auto index = static_cast<int>(static_cast<std::intptr_t>(wParam));
      if (index < 0 || (index >= count && count > 0)) return LB_ERR;
      ListScrollTo(w, index);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(w.handle);
      int x = static_cast<std::int16_t>(LowWord(lParam));
      int y = static_cast<std::int16_t>(HighWord(lParam));
      int width = w.rect.right - w.rect.left;
      int height = w.rect.bottom - w.rect.top;
      if (ShowsScrollBar(w) && x >= width - kScrollWidth) {
        int maxTop = MaxTop(w);
        int span = height - 3 * kScrollWidth;
        int thumbTop = kScrollWidth + (maxTop > 0 ? span * w.topIndex / maxTop : 0);
        if (y < kScrollWidth)
          ListScrollTo(w, w.topIndex - 1);
        else if (y >= height - kScrollWidth)
          ListScrollTo(w, w.topIndex + 1);
        else if (y < thumbTop)
          ListScrollTo(w, w.topIndex - VisibleRows(w));
        else if (y >= thumbTop + kScrollWidth)
          ListScrollTo(w, w.topIndex + VisibleRows(w));
        return 0;
      }
      int index = w.topIndex + (y - 1) / RowHeight();
      if (y < 1 || index >= count) return 0;
      if (message == WM_LBUTTONDOWN) {
        ListSelect(w, index, true);
      } else if (WindowObject* again = Find(w.handle); again && again->style & LBS_NOTIFY) {
        Notify(w, LBN_DBLCLK);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      if (count == 0) return 0;
      int sel = w.selected;
      int target = sel;
      switch (wParam) {
        case VK_UP:
          target = sel < 0 ? 0 : sel - 1;
          break;
        case VK_DOWN:
          target = sel < 0 ? 0 : sel + 1;
          break;
        case VK_HOME:
          target = 0;
          break;
        case VK_END:
          target = count - 1;
          break;
        case VK_PRIOR:
          target = (sel < 0 ? 0 : sel) - (VisibleRows(w) - 1);
          break;
        case VK_NEXT:
          target = (sel < 0 ? 0 : sel) + (VisibleRows(w) - 1);
          break;
        default:
          return 0;
      }
      target = std::clamp(target, 0, count - 1);
      if (target != sel) ListSelect(w, target, true);
      return 0;
    }
    case WM_CHAR: {
      // A letter moves to the next entry beginning with it.
      int c = std::tolower(static_cast<unsigned char>(wParam));
      for (int step = 1; step <= count; ++step) {
        int index = ((w.selected < 0 ? -1 : w.selected) + step) % count;
        const std::string& item = w.items[static_cast<std::size_t>(index)];
        std::size_t at = !item.empty() && item[0] == '[' ? 1 : 0;
        if (at < item.size() && std::tolower(static_cast<unsigned char>(item[at])) == c) {
          ListSelect(w, index, true);
          break;
        }
      }
      return 0;
    }
    default:
      return -2;
  }
}

}  // namespace

bool IsUsableColor(const WindowObject& w) {
  return w.enabled;
}

LResult ControlProc(WindowObject& w, MessageId message, WParam wParam, LParam lParam) {
  if (w.kind == ClassKind::Edit) {
    LResult r = EditMessage(w, message, wParam, lParam);
    if (r != -2) return r;
  } else if (w.kind == ClassKind::ListBox) {
    LResult r = ListMessage(w, message, wParam, lParam);
    if (r != -2) return r;
  }
  switch (message) {
    case WM_PAINT:
      PaintControl(w);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case BM_GETCHECK:
      return w.checked ? 1 : 0;
    case BM_SETCHECK:
      if (w.checked != (wParam != 0)) {
        w.checked = wParam != 0;
        InvalidateRect(w.handle, nullptr, true);
      }
      return 0;
    case BM_SETSTYLE:
      if (w.kind == ClassKind::Button) {
        w.isDefault = (wParam & BS_DEFPUSHBUTTON) != 0;
        w.style = (w.style & ~0xFu) | (static_cast<std::uint32_t>(wParam) & 0xF);
        InvalidateRect(w.handle, nullptr, true);
      }
      return 0;
    case BM_CLICK:
      if (w.kind == ClassKind::Button || w.kind == ClassKind::Radio) Press(w);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (w.kind == ClassKind::Button || w.kind == ClassKind::Radio) {
        SetFocus(w.handle);
        w.pressed = true;
        InvalidateRect(w.handle, nullptr, true);
      }
      return 0;
    case WM_LBUTTONUP:
      if ((w.kind == ClassKind::Button || w.kind == ClassKind::Radio) && w.pressed) {
        w.pressed = false;
        InvalidateRect(w.handle, nullptr, true);
        ScreenPoint p{static_cast<std::int16_t>(LowWord(lParam)),
                static_cast<std::int16_t>(HighWord(lParam))};
        Rect r;
        GetClientRect(w.handle, &r);
        if (PtInRect(r, p)) Press(w);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && (w.kind == ClassKind::Button || w.kind == ClassKind::Radio))
        Press(w);
      return 0;
    default:
      return DefWindowProc(w.handle, message, wParam, lParam);
  }
}

}  // namespace dz
