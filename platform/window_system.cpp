// Windows and the message queue: creation and destruction, the window tree,
// focus, invalidation and painting order, timers, input routing and the
// GetMessage/PeekMessage/DispatchMessage loop shared by both backends.
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/internal.h"

namespace dz {
namespace {

System* gSystem = nullptr;
constexpr std::uint32_t kDoubleClickMs = 400;
constexpr int kDoubleClickSlop = 4;

struct ClickMemory {
  WindowHandle window = kNoWindow;
  std::uint32_t time = 0;
  int x = -100;
  int y = -100;
} gLastClick;

ClassKind BuiltinKind(std::string_view name, bool* found) {
  *found = true;
  if (name == "#dialog") return ClassKind::Dialog;
  if (name == "#menu") return ClassKind::MenuPopup;
  if (name == "STATIC") return ClassKind::Static;
  if (name == "#icon") return ClassKind::Icon;
  if (name == "BUTTON") return ClassKind::Button;
  if (name == "#radio") return ClassKind::Radio;
  if (name == "#groupbox") return ClassKind::GroupBox;
  if (name == "EDIT") return ClassKind::Edit;
  if (name == "LISTBOX") return ClassKind::ListBox;
  *found = false;
  return ClassKind::Program;
}

void RemoveFromParent(WindowObject& w) {
  if (!w.child) return;
  if (WindowObject* p = Find(w.parent)) {
    auto& c = p->children;
    c.erase(std::remove(c.begin(), c.end(), w.handle), c.end());
  }
}

bool IsUsable(const WindowObject& w) {
  const WindowObject* p = &w;
  while (p) {
    if (!p->enabled) return false;
    if (!p->child) return true;
    p = Find(p->parent);
  }
  return false;
}

// The first window in tree order (top levels oldest first, parents before
// children) that needs painting.
WindowObject* FindPaintable(WindowObject& w, WindowHandle filter) {
  if (!w.visible || w.destroyed) return nullptr;
  if (w.invalid && (filter == kNoWindow || filter == w.handle)) return &w;
  for (WindowHandle c : w.children)
    if (WindowObject* cw = Find(c))
      if (WindowObject* found = FindPaintable(*cw, filter)) return found;
  return nullptr;
}

void InvalidateTree(WindowObject& w, const Rect* rect, bool erase) {
  Rect client;
  GetClientRect(w.handle, &client);
  Rect r = client;
  if (rect && !IntersectRect(&r, *rect, client)) return;
  w.invalidRect = w.invalid ? UnionRect(w.invalidRect, r) : r;
  w.invalid = true;
  w.eraseNeeded = w.eraseNeeded || erase;
  for (WindowHandle c : w.children) {
    WindowObject* cw = Find(c);
    if (!cw) continue;
    Rect inChild = {r.left - cw->rect.left, r.top - cw->rect.top, r.right - cw->rect.left,
                    r.bottom - cw->rect.top};
    InvalidateTree(*cw, &inChild, true);
  }
}

LResult CallProc(WindowObject& w, MessageId message, WParam wParam, LParam lParam) {
  WindowHandle handle = w.handle;
  switch (w.kind) {
    case ClassKind::Program:
      if (w.proc) return w.proc(handle, message, wParam, lParam);
      return DefWindowProc(handle, message, wParam, lParam);
    case ClassKind::Dialog:
      return DialogDefaultProc(w, message, wParam, lParam);
    case ClassKind::MenuPopup:
      return MenuPopupProc(w, message, wParam, lParam);
    default:
      return ControlProc(w, message, wParam, lParam);
  }
}

WindowObject* DeepestChildAt(WindowObject& w, ScreenPoint p) {
  for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
    WindowObject* c = Find(*it);
    if (!c || !c->visible || c->destroyed) continue;
    if (PtInRect(c->rect, p)) {
      ScreenPoint inner{p.x - c->rect.left, p.y - c->rect.top};
      if (c->kind == ClassKind::GroupBox) continue;  // frames let clicks through
      if (WindowObject* d = DeepestChildAt(*c, inner)) return d;
      return c;
    }
  }
  return nullptr;
}

// Shows what has been drawn and not yet shown, and nothing else: an idle
// program sends the display nothing.
void PresentDirty() {
  for (WindowHandle h : Sys().topOrder) PresentWindow(h);
}

bool Matches(const Message& m, WindowHandle filter, MessageId first, MessageId last) {
  if (filter != kNoWindow && m.window != filter) {
    // The filter takes the window's children too.
    WindowObject* w = Find(m.window);
    bool inside = false;
    while (w && w->child) {
      if (w->parent == filter) inside = true;
      w = Find(w->parent);
    }
    if (!inside) return false;
  }
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

// One pass over the sources of messages without waiting.
bool FetchNoWait(Message* out, WindowHandle filter, MessageId first, MessageId last, bool remove,
                 bool timersOnly) {
  System& s = Sys();
  std::uint32_t now = s.native->Now();
  for (auto& t : s.timers)
    if (!t.pending && static_cast<std::int32_t>(now - t.due) >= 0) t.pending = true;

  if (!timersOnly) {
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
      if (!Matches(*it, filter, first, last)) continue;
      *out = *it;
      if (remove) s.queue.erase(it);
      return true;
    }
    if (s.quitPosted && (first == 0 || (WM_QUIT >= first && WM_QUIT <= last))) {
      *out = Message{kNoWindow, WM_QUIT, static_cast<WParam>(s.quitCode), 0, now};
      if (remove) s.quitPosted = false;
      return true;
    }
    if (first == 0 || (WM_PAINT >= first && WM_PAINT <= last)) {
      for (WindowHandle h : s.topOrder) {
        WindowObject* top = Find(h);
        if (!top) continue;
        if (WindowObject* w = FindPaintable(*top, filter == kNoWindow ? kNoWindow : filter)) {
          *out = Message{w->handle, WM_PAINT, 0, 0, now};
          return true;
        }
      }
    }
  }
  if (first == 0 || (WM_TIMER >= first && WM_TIMER <= last)) {
    for (auto& t : s.timers) {
      if (!t.pending || !Matches(Message{t.window, WM_TIMER, 0, 0, 0}, filter, 0, 0)) continue;
      *out = Message{t.window, WM_TIMER, t.id, 0, now};
      if (remove) {
        t.pending = false;
        t.due = now + t.period;
      }
      return true;
    }
  }
  return false;
}

}  // namespace

Rect UnionRect(const Rect& a, const Rect& b) {
  if (a.left >= a.right || a.top >= a.bottom) return b;
  if (b.left >= b.right || b.top >= b.bottom) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

void MarkSurfaceDirty(WindowObject& top, const Rect& r) {
  Rect whole{0, 0, top.rect.right - top.rect.left, top.rect.bottom - top.rect.top};
  Rect part;
  if (IntersectRect(&part, r, whole)) top.dirty = UnionRect(top.dirty, part);
}

void PresentWindow(WindowHandle topLevel) {
  WindowObject* w = Find(topLevel);
  if (!w || w->child || !w->visible || w->dirty.left >= w->dirty.right ||
      w->dirty.top >= w->dirty.bottom)
    return;
  const Rect r = w->dirty;
  w->dirty = Rect{};
  Sys().native->Present(topLevel, r);
}

System& Sys() {
  DZ_PLATFORM_ASSERT(gSystem != nullptr);
  return *gSystem;
}

bool SystemRunning() {
  return gSystem != nullptr;
}

WindowObject* Find(WindowHandle window) {
  if (!gSystem || window == kNoWindow) return nullptr;
  auto it = gSystem->windows.find(window);
  if (it == gSystem->windows.end() || it->second->destroyed) return nullptr;
  return it->second.get();
}

WindowObject* TopLevelOf(WindowHandle window) {
  WindowObject* w = Find(window);
  while (w && w->child) w = Find(w->parent);
  return w;
}

int NonClientTop(const WindowObject& w) {
  return (!w.child && w.menu) ? Sys().menuHeight : 0;
}

ScreenPoint ClientOrigin(WindowHandle window) {
  ScreenPoint p;
  WindowObject* w = Find(window);
  while (w && w->child) {
    p.x += w->rect.left;
    p.y += w->rect.top;
    w = Find(w->parent);
  }
  if (w) p.y += NonClientTop(*w);
  return p;
}

ScreenPoint ClientToScreen(WindowHandle window, ScreenPoint p) {
  ScreenPoint o = ClientOrigin(window);
  WindowObject* top = TopLevelOf(window);
  if (!top) return p;
  return {p.x + o.x + top->rect.left, p.y + o.y + top->rect.top};
}

bool IntersectRect(Rect* out, const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) {
    *out = Rect{};
    return false;
  }
  *out = r;
  return true;
}

bool PtInRect(const Rect& r, ScreenPoint p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// ---------------------------------------------------------------------------
// Start and stop

bool InitPlatform(Backend backend, const PlatformOptions& options) {
  if (gSystem) ShutdownPlatform();
  gSystem = new System;
  gSystem->backend = backend;
  gSystem->native =
      backend == Backend::X11 ? MakeX11Backend(options) : MakeHeadlessBackend(options);
  if (!gSystem->native) {
    delete gSystem;
    gSystem = nullptr;
    return false;
  }
  gSystem->drives['c'].assign(1, '/');
  MeasureSystemFont();
  gLastClick = ClickMemory{};
  return true;
}

void ShutdownPlatform() {
  if (!gSystem) return;
  std::vector<WindowHandle> tops = gSystem->topOrder;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) DestroyWindow(*it);
  for (auto& entry : gSystem->dcs)
    if (entry.second.cr) cairo_destroy(entry.second.cr);  // contexts never released
  gSystem->native.reset();
  if (gSystem->instanceLock >= 0) ::close(gSystem->instanceLock);
  for (auto& [h, w] : gSystem->windows)
    if (w->surface) cairo_surface_destroy(w->surface);
  delete gSystem;
  gSystem = nullptr;
  // Nothing of cairo or fontconfig is alive now: let them free their caches,
  // so that a process that starts and stops the platform leaks nothing.
  cairo_debug_reset_static_data();
  FcFini();
}

Backend CurrentBackend() {
  return Sys().backend;
}

void RegisterResources(const ResourceTable& table) {
  Sys().resources.push_back(table);
}

// ---------------------------------------------------------------------------
// Windows

bool RegisterClass(const WindowClass& windowClass) {
  if (!windowClass.className || !*windowClass.className || !windowClass.proc) return false;
  System& s = Sys();
  if (s.classes.count(windowClass.className)) return false;
  s.classes[windowClass.className] = ClassEntry{windowClass, windowClass.className};
  return true;
}

WindowHandle CreateWindow(const char* className, const char* title, std::uint32_t style, int x,
                          int y, int width, int height, WindowHandle parent, MenuHandle menu) {
  System& s = Sys();
  if (!className) return kNoWindow;
  auto w = std::make_unique<WindowObject>();
  bool builtin = false;
  w->kind = BuiltinKind(className, &builtin);
  if (!builtin) {
    auto it = s.classes.find(className);
    if (it == s.classes.end()) return kNoWindow;
    w->proc = it->second.cls.proc;
    w->classStyle = it->second.cls.style;
    w->classBackground = it->second.cls.background;
    if (!menu && it->second.cls.menuName) menu = LoadMenu(it->second.cls.menuName);
  }
  w->style = style;
  w->text = title ? std::string(title).substr(0, kMaxWindowText) : std::string();
  w->child = (style & WS_CHILD) != 0;
  if (w->child && !Find(parent)) return kNoWindow;
  w->parent = parent;
  w->menu = w->child ? nullptr : menu;
  w->visible = (style & WS_VISIBLE) != 0;
  w->enabled = (style & WS_DISABLED) == 0;
  if (!w->child) {
    Size screen = s.native->ScreenSize();
    if (width == CW_USEDEFAULT || height == CW_USEDEFAULT) {
      width = screen.cx * 3 / 4;
      height = screen.cy * 3 / 4;
    }
    if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) {
      x = screen.cx / 16;
      y = screen.cy / 16;
    }
  }
  width = std::max(width, 1);
  height = std::max(height, 1);
  w->rect = Rect{x, y, x + width, y + height};
  WindowHandle handle = s.nextHandle++;
  w->handle = handle;
  WindowObject& ref = *w;
  s.windows[handle] = std::move(w);
  if (ref.child) {
    Find(parent)->children.push_back(handle);
  } else {
    ref.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    s.topOrder.push_back(handle);
    s.native->CreateNative(handle);
  }
  if (CallProc(ref, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(handle);
    return kNoWindow;
  }
  if (Find(handle) && ref.visible) {
    InvalidateRect(handle, nullptr, true);
    if (!ref.child) s.native->ShowNative(handle, true);
  }
  return Find(handle) ? handle : kNoWindow;
}

bool DestroyWindow(WindowHandle window) {
  System& s = Sys();
  WindowObject* w = Find(window);
  if (!w) return false;
  if (!w->child && w->popup) CloseMenus(*w);
  // Owned top-level windows go first.
  std::vector<WindowHandle> owned;
  for (WindowHandle h : s.topOrder)
    if (WindowObject* o = Find(h); o && o->parent == window) owned.push_back(h);
  for (WindowHandle h : owned) DestroyWindow(h);
  CallProc(*w, WM_DESTROY, 0, 0);
  std::vector<WindowHandle> children = w->children;
  for (WindowHandle c : children) DestroyWindow(c);
  w = Find(window);
  if (!w) return true;
  if (s.focus == window) s.focus = kNoWindow;
  if (s.capture == window) s.capture = kNoWindow;
  s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(),
                                [&](const TimerEntry& t) { return t.window == window; }),
                 s.timers.end());
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                               [&](const Message& m) { return m.window == window; }),
                s.queue.end());
  RemoveFromParent(*w);
  w->destroyed = true;
  if (!w->child) {
    s.native->DestroyNative(window);
    s.topOrder.erase(std::remove(s.topOrder.begin(), s.topOrder.end(), window), s.topOrder.end());
    if (s.active == window) {
      s.active = kNoWindow;
      if (WindowObject* owner = Find(w->parent)) s.active = owner->handle;
    }
    cairo_surface_destroy(w->surface);
    w->surface = nullptr;
  } else if (WindowObject* p = Find(w->parent)) {
    InvalidateTree(*p, &w->rect, true);
  }
  return true;
}

bool IsWindow(WindowHandle window) {
  return Find(window) != nullptr;
}

bool ShowWindow(WindowHandle window, int mode) {
  WindowObject* w = Find(window);
  if (!w) return false;
  bool was = w->visible;
  bool show = mode != SW_HIDE;
  if (!w->child && mode == SW_SHOWMAXIMIZED) {
    w->style |= WS_MAXIMIZE;
    Size screen = Sys().native->ScreenSize();
    MoveWindow(window, 0, 0, screen.cx, screen.cy, false);
  }
  w->visible = show;
  if (show != was) {
    if (!w->child) {
      Sys().native->ShowNative(window, show);
      if (show) Sys().active = window;
    }
    if (show)
      InvalidateRect(window, nullptr, true);
    else if (w->child)
      if (WindowObject* p = Find(w->parent)) InvalidateTree(*p, &w->rect, true);
  }
  return was;
}

void UpdateWindow(WindowHandle window) {
  WindowObject* w = Find(window);
  if (!w) return;
  while (WindowObject* p = FindPaintable(*w, kNoWindow)) {
    WindowHandle h = p->handle;
    CallProc(*p, WM_PAINT, 0, 0);
    if (WindowObject* again = Find(h); again && again->invalid) ValidateRect(h, nullptr);
  }
  if (WindowObject* top = TopLevelOf(window)) PresentWindow(top->handle);
}

void InvalidateRect(WindowHandle window, const Rect* rect, bool erase) {
  if (WindowObject* w = Find(window)) InvalidateTree(*w, rect, erase);
}

void ValidateRect(WindowHandle window, const Rect* rect) {
  WindowObject* w = Find(window);
  if (!w) return;
  (void)rect;  // the update region is one rectangle: validating any part validates it all
  w->invalid = false;
  w->eraseNeeded = false;
}

bool MoveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint) {
  WindowObject* w = Find(window);
  if (!w) return false;
  width = std::max(width, 1);
  height = std::max(height, 1);
  Rect old = w->rect;
  w->rect = Rect{x, y, x + width, y + height};
  if (!w->child) {
    if (old.right - old.left != width || old.bottom - old.top != height) {
      cairo_surface_destroy(w->surface);
      w->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    }
    Sys().native->MoveNative(window);
  } else if (WindowObject* p = Find(w->parent)) {
    InvalidateTree(*p, &old, true);
  }
  Rect client;
  GetClientRect(window, &client);
  CallProc(*w, WM_SIZE, 0,
           MakeLong(static_cast<std::uint16_t>(client.right),
                    static_cast<std::uint16_t>(client.bottom)));
  if (Find(window)) InvalidateRect(window, nullptr, true);
  (void)repaint;  // the picture is always kept whole
  return true;
}

bool GetWindowRect(WindowHandle window, Rect* rect) {
  WindowObject* w = Find(window);
  if (!w) return false;
  if (!w->child) {
    *rect = w->rect;
  } else {
    ScreenPoint p = ClientToScreen(w->parent, ScreenPoint{w->rect.left, w->rect.top});
    *rect = Rect{p.x, p.y, p.x + w->rect.right - w->rect.left, p.y + w->rect.bottom - w->rect.top};
  }
  return true;
}

bool GetClientRect(WindowHandle window, Rect* rect) {
  WindowObject* w = Find(window);
  if (!w) return false;
  *rect = Rect{0, 0, w->rect.right - w->rect.left,
               std::max(0, w->rect.bottom - w->rect.top - NonClientTop(*w))};
  return true;
}

void SetWindowText(WindowHandle window, const char* text) {
  if (WindowObject* w = Find(window))
    CallProc(*w, WM_SETTEXT, 0, reinterpret_cast<LParam>(text ? text : ""));
}

int GetWindowText(WindowHandle window, char* buffer, int size) {
  WindowObject* w = Find(window);
  if (!w || size <= 0) {
    if (size > 0) buffer[0] = '\0';
    return 0;
  }
  return static_cast<int>(
      CallProc(*w, WM_GETTEXT, static_cast<WParam>(size), reinterpret_cast<LParam>(buffer)));
}

std::string GetWindowTextString(WindowHandle window) {
  char buffer[kMaxWindowText + 1];
  int n = GetWindowText(window, buffer, sizeof buffer);
  return std::string(buffer, static_cast<std::size_t>(n));
}

WindowHandle GetParent(WindowHandle window) {
  WindowObject* w = Find(window);
  return w ? w->parent : kNoWindow;
}

bool IsChild(WindowHandle parent, WindowHandle window) {
  WindowObject* w = Find(window);
  while (w && w->child) {
    if (w->parent == parent) return true;
    w = Find(w->parent);
  }
  return false;
}

WindowHandle GetFocus() {
  return Sys().focus;
}

WindowHandle SetFocus(WindowHandle window) {
  System& s = Sys();
  WindowHandle old = s.focus;
  if (window != kNoWindow && !Find(window)) return old;
  if (old == window) return old;
  s.focus = window;
  if (WindowObject* o = Find(old)) {
    CallProc(*o, WM_KILLFOCUS, window, 0);
    InvalidateRect(old, nullptr, false);
  }
  if (WindowObject* n = Find(window)) {
    if (WindowObject* top = TopLevelOf(window)) s.active = top->handle;
    CallProc(*n, WM_SETFOCUS, old, 0);
    InvalidateRect(window, nullptr, false);
  }
  return old;
}

WindowHandle GetActiveWindow() {
  return Sys().active;
}

bool EnableWindow(WindowHandle window, bool enable) {
  WindowObject* w = Find(window);
  if (!w) return false;
  bool wasDisabled = !w->enabled;
  if (w->enabled != enable) {
    w->enabled = enable;
    InvalidateRect(window, nullptr, true);
  }
  return wasDisabled;
}

int GetDlgCtrlID(WindowHandle control) {
  WindowObject* w = Find(control);
  return w ? w->id : 0;
}

LResult SendMessage(WindowHandle window, MessageId message, WParam wParam, LParam lParam) {
  WindowObject* w = Find(window);
  return w ? CallProc(*w, message, wParam, lParam) : 0;
}

bool PostMessage(WindowHandle window, MessageId message, WParam wParam, LParam lParam) {
  if (window != kNoWindow && !Find(window)) return false;
  Sys().queue.push_back(Message{window, message, wParam, lParam, Sys().native->Now()});
  return true;
}

void FitCaption(WindowObject& dialog) {
  if (dialog.child || !(dialog.style & WS_CAPTION)) return;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(surface);
  SelectSystemFont(cr);
  const int need = static_cast<int>(TextWidth(cr, dialog.text)) + kCaptionChrome;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  const int width = dialog.rect.right - dialog.rect.left;
  if (need <= width) return;
  // Wider by the same amount on both sides: the controls keep their places
  // relative to the middle.
  const int shift = (need - width) / 2;
  for (WindowHandle c : dialog.children)
    if (WindowObject* cw = Find(c)) {
      cw->rect.left += shift;
      cw->rect.right += shift;
    }
  MoveWindow(dialog.handle, dialog.rect.left - shift, dialog.rect.top, need,
             dialog.rect.bottom - dialog.rect.top, true);
}

LResult DefWindowProc(WindowHandle window, MessageId message, WParam wParam, LParam lParam) {
  WindowObject* w = Find(window);
  if (!w) return 0;
  switch (message) {
    case WM_PAINT: {
      PaintStruct ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      if (w->classBackground == 0) return 0;
      Rect r;
      GetClientRect(window, &r);
      FillRect(static_cast<DeviceContext>(wParam), r, w->classBackground);
      return 1;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4) {
        // Closing a dialog this way is its Cancel (see WM_CLOSE of dialogs).
        if (WindowObject* top = TopLevelOf(window))
          PostMessage(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSCHAR:
      if (WindowObject* top = TopLevelOf(window); top && top->menu) {
        char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(wParam)));
        for (std::size_t i = 0; i < top->menu->popups.size(); ++i) {
          char m = 0;
          StripMnemonic(top->menu->popups[i].text, &m, nullptr);
          if (m == letter) {
            OpenMenuPopup(*top, static_cast<int>(i));
            return 0;
          }
        }
      }
      MessageBeep(0);
      return 0;
    case WM_SETTEXT:
      w->text = std::string(reinterpret_cast<const char*>(lParam)).substr(0, kMaxWindowText);
      if (!w->child) Sys().native->SetTitle(window);
      if (w->kind == ClassKind::Dialog) FitCaption(*w);
      InvalidateRect(window, nullptr, true);
      return 1;
    case WM_GETTEXT: {
      auto size = static_cast<std::size_t>(wParam);
      char* out = reinterpret_cast<char*>(lParam);
      if (size == 0) return 0;
      std::size_t n = std::min(size - 1, w->text.size());
      std::memcpy(out, w->text.data(), n);
      out[n] = '\0';
      return static_cast<LResult>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LResult>(w->text.size());
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------
// The queue

bool GetMessage(Message* message, WindowHandle window, MessageId first, MessageId last) {
  System& s = Sys();
  for (;;) {
    // A dialog ended from outside a message (a scripted step, say): let its
    // loop see it.
    if (!s.modalStack.empty())
      if (WindowObject* d = Find(s.modalStack.back()); d && d->ended) {
        *message = Message{kNoWindow, WM_NULL, 0, 0, s.native->Now()};
        return true;
      }
    if (s.stopped) {
      *message = Message{kNoWindow, WM_QUIT, 0, 0, s.native->Now()};
      return false;
    }
    s.native->Poll();
    if (FetchNoWait(message, window, first, last, true, false)) return message->message != WM_QUIT;
    PresentDirty();
    int timeout = -1;
    std::uint32_t now = s.native->Now();
    for (const auto& t : s.timers) {
      auto left = static_cast<std::int32_t>(t.due - now);
      left = std::max(left, 0);
      if (timeout < 0 || left < timeout) timeout = left;
    }
    if (!s.native->Wait(timeout)) {
      // Nothing can come any more: end every dialog and the loop.
      s.stopped = true;
      for (WindowHandle d : s.modalStack)
        if (WindowObject* dw = Find(d); dw && !dw->ended) {
          dw->ended = true;
          dw->result = -1;
        }
    }
  }
}

bool PeekMessage(Message* message, WindowHandle window, MessageId first, MessageId last,
                 unsigned flags) {
  System& s = Sys();
  s.native->PollWhileBusy();
  return FetchNoWait(message, window, first, last, (flags & PM_REMOVE) != 0, false);
}

bool TranslateMessage(const Message* message) {
  if (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN) return false;
  auto character = static_cast<unsigned char>(message->lParam & 0xFF);
  if (character < 0x20 || character == 0x7F) return false;
  Sys().queue.push_front(Message{message->window,
                                 message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, character,
                                 message->lParam, message->time});
  return true;
}

LResult DispatchMessage(const Message* message) {
  WindowObject* w = Find(message->window);
  if (!w) return 0;
  if (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN ||
      message->message == WM_KEYUP || message->message == WM_SYSKEYUP ||
      message->message == WM_CHAR || message->message == WM_SYSCHAR) {
    Sys().modifiers = static_cast<std::uint8_t>((message->lParam >> 16) & 0xFF);
    if (WindowObject* top = TopLevelOf(message->window); top && top->popup) {
      if (MenuKey(*top, *message)) return 0;
    }
  }
  WindowHandle h = w->handle;
  LResult r = CallProc(*w, message->message, message->wParam, message->lParam);
  if (message->message == WM_PAINT)
    if (WindowObject* again = Find(h); again && again->invalid) ValidateRect(h, nullptr);
  return r;
}

void PostQuitMessage(int exitCode) {
  Sys().quitPosted = true;
  Sys().quitCode = exitCode;
}

unsigned SetTimer(WindowHandle window, unsigned id, unsigned periodMs) {
  System& s = Sys();
  if (!Find(window) || id == 0) return 0;
  periodMs = std::max(periodMs, 1u);
  for (auto& t : s.timers)
    if (t.window == window && t.id == id) {
      t.period = periodMs;
      t.due = s.native->Now() + periodMs;
      return id;
    }
  if (s.timers.size() >= static_cast<std::size_t>(kMaxTimers)) return 0;
  s.timers.push_back(TimerEntry{window, id, periodMs, s.native->Now() + periodMs, false});
  return id;
}

bool KillTimer(WindowHandle window, unsigned id) {
  auto& timers = Sys().timers;
  auto it = std::find_if(timers.begin(), timers.end(),
                         [&](const TimerEntry& t) { return t.window == window && t.id == id; });
  if (it == timers.end()) return false;
  timers.erase(it);
  return true;
}

std::uint32_t GetTickCount() {
  return Sys().native->Now();
}

bool IsKeyDown(VirtualKey key) {
  std::uint8_t m = Sys().modifiers;
  if (key == VK_SHIFT) return (m & kModShift) != 0;
  if (key == VK_CONTROL) return (m & kModControl) != 0;
  if (key == VK_MENU) return (m & kModAlt) != 0;
  return false;
}

// ---------------------------------------------------------------------------
// Input

void InputKey(VirtualKey key, std::uint8_t modifiers, bool down, char character) {
  System& s = Sys();
  WindowHandle target = s.focus;
  WindowObject* t = Find(target);
  if (!t || !IsUsable(*t)) {
    // Keys go to the active window when nothing inside it has the focus.
    target = s.active;
    t = Find(target);
    if (!t || !t->enabled) {
      if (!s.modalStack.empty()) target = s.modalStack.back();
      t = Find(target);
      if (!t) return;
    }
  }
  bool alt = (modifiers & kModAlt) != 0;
  MessageId m = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
  LParam lp = static_cast<LParam>(static_cast<unsigned char>(character)) |
              (static_cast<LParam>(modifiers) << 16);
  s.queue.push_back(Message{target, m, key, lp, s.native->Now()});
}

void InputMouse(int x, int y, MessageId action) {
  System& s = Sys();
  WindowObject* top = nullptr;
  for (auto it = s.topOrder.rbegin(); it != s.topOrder.rend(); ++it) {
    WindowObject* w = Find(*it);
    if (w && w->visible && PtInRect(w->rect, ScreenPoint{x, y})) {
      top = w;
      break;
    }
  }
  // An open menu closes on a click anywhere outside it.
  if (action == WM_LBUTTONDOWN) {
    for (WindowHandle h : s.topOrder) {
      WindowObject* w = Find(h);
      if (!w || !w->popup) continue;
      WindowObject* popup = Find(w->popup);
      bool inPopup = popup && top == popup;
      bool inBar = top == w && y - w->rect.top < NonClientTop(*w);
      if (!inPopup && !inBar) CloseMenus(*w);
    }
  }
  WindowHandle target = s.capture;
  if (target == kNoWindow || !Find(target)) {
    if (!top) return;
    if (top->kind == ClassKind::MenuPopup) {
      target = top->handle;
    } else {
      int localX = x - top->rect.left;
      int localY = y - top->rect.top;
      if (localY < NonClientTop(*top)) {
        if (top->enabled) MenuBarMouse(*top, localX, localY, action);
        return;
      }
      ScreenPoint client{localX, localY - NonClientTop(*top)};
      WindowObject* c = DeepestChildAt(*top, client);
      target = c ? c->handle : top->handle;
    }
  }
  WindowObject* t = Find(target);
  if (!t) return;
  if (!IsUsable(*t)) {
    if (action == WM_LBUTTONDOWN) MessageBeep(0);
    return;
  }
  ScreenPoint o = ClientToScreen(target, ScreenPoint{0, 0});
  int cx = x - o.x;
  int cy = y - o.y;
  if (action == WM_LBUTTONDOWN) {
    std::uint32_t now = s.native->Now();
    bool wantsDouble = t->kind == ClassKind::ListBox || (t->classStyle & CS_DBLCLKS) != 0;
    if (wantsDouble && gLastClick.window == target && now - gLastClick.time <= kDoubleClickMs &&
        std::abs(gLastClick.x - x) <= kDoubleClickSlop &&
        std::abs(gLastClick.y - y) <= kDoubleClickSlop) {
      action = WM_LBUTTONDBLCLK;
      gLastClick = ClickMemory{};
    } else {
      gLastClick = ClickMemory{target, now, x, y};
    }
    s.capture = target;
  } else if (action == WM_LBUTTONUP) {
    s.capture = kNoWindow;
  }
  s.queue.push_back(Message{
      target, action, 0, MakeLong(static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy)),
      s.native->Now()});
}

void InputClose(WindowHandle topLevel) {
  WindowObject* w = Find(topLevel);
  if (!w) return;
  if (w->kind == ClassKind::Dialog)
    PostMessage(topLevel, WM_COMMAND, IDCANCEL, 0);
  else if (w->enabled)
    PostMessage(topLevel, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void InputExpose(WindowHandle topLevel) {
  WindowObject* w = Find(topLevel);
  if (!w || w->child) return;
  MarkSurfaceDirty(*w, Rect{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top});
  PresentWindow(topLevel);
}

std::vector<WindowHandle> TopLevelWindows() {
  std::vector<WindowHandle> out;
  for (WindowHandle h : Sys().topOrder)
    if (WindowObject* w = Find(h); w && w->kind != ClassKind::MenuPopup) out.push_back(h);
  return out;
}

}  // namespace dz
