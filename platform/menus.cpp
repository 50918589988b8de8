// Menus and accelerators: the menu bar across the top of a window, its
// popups (separators, right-aligned accelerator texts, '&' mnemonics, mouse
// and keyboard), and accelerator tables that turn keys into commands.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/internal.h"

namespace dz {
namespace {

constexpr int kBarPadding = 8;
constexpr int kSeparatorHeight = 8;

int BarItemLeft(cairo_t* cr, const MenuTemplate& menu, int index, int* width) {
  int x = 0;
  for (int i = 0; i < static_cast<int>(menu.popups.size()); ++i) {
    int w =
        static_cast<int>(TextWidth(
            cr, StripMnemonic(menu.popups[static_cast<std::size_t>(i)].text, nullptr, nullptr))) +
        2 * kBarPadding;
    if (i == index) {
      *width = w;
      return x;
    }
    x += w;
  }
  *width = 0;
  return x;
}

cairo_t* Measurer(cairo_surface_t** surface) {
  *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(*surface);
  SelectSystemFont(cr);
  return cr;
}

int RowHeight() {
  return Sys().charHeight + 2;
}

int ItemTop(const MenuPopupTemplate& popup, int index) {
  int y = 2;
  for (int i = 0; i < index; ++i)
    y += popup.items[static_cast<std::size_t>(i)].text ? RowHeight() : kSeparatorHeight;
  return y;
}

const MenuPopupTemplate* PopupOf(WindowObject& w, WindowObject** owner) {
  *owner = Find(w.menuOwner);
  if (!*owner || !(*owner)->menu || (*owner)->openPopup < 0) return nullptr;
  return &(*owner)->menu->popups[static_cast<std::size_t>((*owner)->openPopup)];
}

void Choose(WindowObject& owner, int id) {
  WindowHandle h = owner.handle;
  CloseMenus(owner);
  PostMessage(h, WM_COMMAND, static_cast<WParam>(id), 0);
}

void MoveHot(WindowObject& popupWindow, const MenuPopupTemplate& popup, int step) {
  int n = static_cast<int>(popup.items.size());
  int i = popupWindow.hotItem;
  for (int k = 0; k < n; ++k) {
    i = ((i < 0 ? (step > 0 ? -1 : 0) : i) + step + n) % n;
    if (popup.items[static_cast<std::size_t>(i)].text) break;
  }
  popupWindow.hotItem = i;
  InvalidateRect(popupWindow.handle, nullptr, true);
}

}  // namespace

MenuHandle LoadMenu(const char* name) {
  if (!name) return nullptr;
  for (const auto& table : Sys().resources)
    for (const auto& m : table.menus)
      if (std::strcmp(m.name, name) == 0) return &m;
  return nullptr;
}

AccelHandle LoadAccelerators(const char* name) {
  if (!name) return nullptr;
  for (const auto& table : Sys().resources)
    for (const auto& a : table.accelerators)
      if (std::strcmp(a.name, name) == 0) return &a;
  return nullptr;
}

bool TranslateAccelerator(WindowHandle window, AccelHandle table, const Message* message) {
  if (!table || !message) return false;
  if (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN) return false;
  WindowObject* top = TopLevelOf(message->window);
  WindowObject* target = Find(window);
  if (!top || !target || top != TopLevelOf(window) || !top->enabled) return false;
  auto mods = static_cast<std::uint8_t>((message->lParam >> 16) & 0xFF);
  for (const Accelerator& a : table->entries) {
    if (a.key != message->wParam || a.modifiers != mods) continue;
    if (top->popup) CloseMenus(*top);
    SendMessage(window, WM_COMMAND, static_cast<WParam>(a.command), MakeLong(0, 1));
    return true;
  }
  return false;
}

void PaintMenuBar(WindowObject& top, cairo_t* cr) {
  System& s = Sys();
  int width = top.rect.right - top.rect.left;
  SetCairoColor(cr, Rgb(255, 255, 255));
  cairo_rectangle(cr, 0, 0, width, s.menuHeight - 1);
  cairo_fill(cr);
  SetCairoColor(cr, Rgb(0, 0, 0));
  cairo_rectangle(cr, 0, s.menuHeight - 1, width, 1);
  cairo_fill(cr);
  SelectSystemFont(cr);
  for (int i = 0; i < static_cast<int>(top.menu->popups.size()); ++i) {
    int w = 0;
    int x = BarItemLeft(cr, *top.menu, i, &w);
    bool open = top.openPopup == i;
    if (open) {
      SetCairoColor(cr, Rgb(0, 0, 128));
      cairo_rectangle(cr, x, 0, w, s.menuHeight - 1);
      cairo_fill(cr);
    }
    SetCairoColor(cr, open ? Rgb(255, 255, 255) : Rgb(0, 0, 0));
    DrawLabel(cr, Rect{x + kBarPadding, 2, x + w, s.menuHeight - 1},
              top.menu->popups[static_cast<std::size_t>(i)].text, 0, false, false);
  }
}

bool MenuBarMouse(WindowObject& top, int x, int y, MessageId action) {
  (void)y;
  if (!top.menu || action != WM_LBUTTONDOWN) return false;
  cairo_surface_t* s;
  cairo_t* cr = Measurer(&s);
  int hit = -1;
  for (int i = 0; i < static_cast<int>(top.menu->popups.size()); ++i) {
    int w = 0;
    int left = BarItemLeft(cr, *top.menu, i, &w);
    if (x >= left && x < left + w) hit = i;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  if (hit < 0) return false;
  if (top.openPopup == hit)
    CloseMenus(top);
  else
    OpenMenuPopup(top, hit);
  return true;
}

void OpenMenuPopup(WindowObject& top, int index) {
  CloseMenus(top);
  if (!top.menu || index < 0 || index >= static_cast<int>(top.menu->popups.size())) return;
  const MenuPopupTemplate& popup = top.menu->popups[static_cast<std::size_t>(index)];
  cairo_surface_t* s;
  cairo_t* cr = Measurer(&s);
  int barWidth = 0;
  int left = BarItemLeft(cr, *top.menu, index, &barWidth);
  int labelWidth = 0, accelWidth = 0;
  for (const auto& item : popup.items) {
    if (!item.text) continue;
    std::string_view text = item.text;
    std::size_t tab = text.find('\t');
    labelWidth = std::max(
        labelWidth,
        static_cast<int>(TextWidth(cr, StripMnemonic(text.substr(0, tab), nullptr, nullptr))));
    if (tab != std::string_view::npos)
      accelWidth = std::max(accelWidth, static_cast<int>(TextWidth(cr, text.substr(tab + 1))));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  int width = 16 + labelWidth + (accelWidth ? 24 + accelWidth : 0) + 16;
  int height = ItemTop(popup, static_cast<int>(popup.items.size())) + 2;
  top.openPopup = index;
  WindowHandle owner = top.handle;
  WindowHandle h = CreateWindow("#menu", "", WS_POPUP, top.rect.left + left,
                                top.rect.top + Sys().menuHeight - 1, width, height, owner);
  WindowObject* again = Find(owner);
  WindowObject* p = Find(h);
  if (!again || !p) return;
  p->menuOwner = owner;
  again->popup = h;
  ShowWindow(h, SW_SHOWNOACTIVATE);
  Sys().active = owner;
  InvalidateRect(owner, nullptr, false);
  again->invalid = true;
}

void CloseMenus(WindowObject& top) {
  if (top.popup) {
    WindowHandle p = top.popup;
    top.popup = kNoWindow;
    DestroyWindow(p);
  }
  if (top.openPopup >= 0) {
    top.openPopup = -1;
    InvalidateRect(top.handle, nullptr, false);
    top.invalid = true;
  }
}

bool MenuKey(WindowObject& top, const Message& m) {
  WindowObject* p = Find(top.popup);
  if (!p || top.openPopup < 0) return false;
  const MenuPopupTemplate& popup = top.menu->popups[static_cast<std::size_t>(top.openPopup)];
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
    switch (m.wParam) {
      case VK_ESCAPE:
        CloseMenus(top);
        return true;
      case VK_UP:
        MoveHot(*p, popup, -1);
        return true;
      case VK_DOWN:
        MoveHot(*p, popup, 1);
        return true;
      case VK_LEFT:
      case VK_RIGHT: {
        int n = static_cast<int>(top.menu->popups.size());
        OpenMenuPopup(top, (top.openPopup + (m.wParam == VK_LEFT ? n - 1 : 1)) % n);
        return true;
      }
      case VK_RETURN:
        if (p->hotItem >= 0) Choose(top, popup.items[static_cast<std::size_t>(p->hotItem)].id);
        return true;
      default: {
        auto c = static_cast<char>(std::tolower(static_cast<unsigned char>(m.lParam & 0xFF)));
        if (!c) return true;
        for (const auto& item : popup.items) {
          if (!item.text) continue;
          char mn = 0;
          StripMnemonic(item.text, &mn, nullptr);
          if (mn == c) {
            Choose(top, item.id);
            return true;
          }
        }
        return true;
      }
    }
  }
  return true;  // the open menu takes every key
}

LResult MenuPopupProc(WindowObject& w, MessageId message, WParam wParam, LParam lParam) {
  WindowObject* owner = nullptr;
  const MenuPopupTemplate* popup = PopupOf(w, &owner);
  switch (message) {
    case WM_PAINT: {
      PaintStruct ps;
      BeginPaint(w.handle, &ps);
      cairo_t* cr = DcCairo(ps.dc);
      Rect r;
      GetClientRect(w.handle, &r);
      if (cr && popup) {
        SetCairoColor(cr, Rgb(255, 255, 255));
        cairo_rectangle(cr, 0, 0, r.right, r.bottom);
        cairo_fill(cr);
        SetCairoColor(cr, Rgb(0, 0, 0));
        cairo_rectangle(cr, 0.5, 0.5, r.right - 1, r.bottom - 1);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        for (int i = 0; i < static_cast<int>(popup->items.size()); ++i) {
          const MenuItemTemplate& item = popup->items[static_cast<std::size_t>(i)];
          int top = ItemTop(*popup, i);
          if (!item.text) {
            SetCairoColor(cr, Rgb(0, 0, 0));
            cairo_rectangle(cr, 1, top + kSeparatorHeight / 2, r.right - 2, 1);
            cairo_fill(cr);
            continue;
          }
          bool hot = i == w.hotItem;
          if (hot) {
            SetCairoColor(cr, Rgb(0, 0, 128));
            cairo_rectangle(cr, 1, top, r.right - 2, RowHeight());
            cairo_fill(cr);
          }
          SetCairoColor(cr, hot ? Rgb(255, 255, 255) : Rgb(0, 0, 0));
          std::string_view text = item.text;
          std::size_t tab = text.find('\t');
          Rect row{16, top + 1, r.right - 16, top + RowHeight()};
          DrawLabel(cr, row, text.substr(0, tab), 0, false, false);
          if (tab != std::string_view::npos)
            DrawLabel(cr, row, text.substr(tab + 1), 2, true, false);
        }
      }
      EndPaint(w.handle, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE: {
      if (!popup || !owner) return 0;
      int y = static_cast<std::int16_t>(HighWord(lParam));
      int hit = -1;
      for (int i = 0; i < static_cast<int>(popup->items.size()); ++i) {
        int top = ItemTop(*popup, i);
        int bottom =
            top + (popup->items[static_cast<std::size_t>(i)].text ? RowHeight() : kSeparatorHeight);
        if (y >= top && y < bottom && popup->items[static_cast<std::size_t>(i)].text) hit = i;
      }
      if (hit != w.hotItem) {
        w.hotItem = hit;
        InvalidateRect(w.handle, nullptr, true);
      }
      if (message == WM_LBUTTONUP && hit >= 0)
        Choose(*owner, popup->items[static_cast<std::size_t>(hit)].id);
      return 0;
    }
    default:
      (void)wParam;
      return DefWindowProc(w.handle, message, wParam, lParam);
  }
}

}  // namespace dz
