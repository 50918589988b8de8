// The X11 backend: one X window per top-level window (dialogs transient for
// their owner, menus without decoration), named in UTF-8, showing the
// window's cairo picture, and real keyboard and mouse input.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <sys/select.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/internal.h"

namespace dz {
namespace {

struct NativeWindow {
  ::Window xwindow = 0;
  cairo_surface_t* xsurface = nullptr;
  int width = 0;
  int height = 0;
};

VirtualKey MapKey(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<VirtualKey>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<VirtualKey>('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return static_cast<VirtualKey>('0' + (sym - XK_0));
  if (sym >= XK_F1 && sym <= XK_F12) return static_cast<VirtualKey>(VK_F1 + (sym - XK_F1));
  switch (sym) {
    case XK_BackSpace:
      return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab:
      return VK_TAB;
    case XK_Return:
    case XK_KP_Enter:
      return VK_RETURN;
    case XK_Escape:
      return VK_ESCAPE;
    case XK_space:
      return VK_SPACE;
    case XK_Prior:
      return VK_PRIOR;
    case XK_Next:
      return VK_NEXT;
    case XK_End:
      return VK_END;
    case XK_Home:
      return VK_HOME;
    case XK_Left:
      return VK_LEFT;
    case XK_Up:
      return VK_UP;
    case XK_Right:
      return VK_RIGHT;
    case XK_Down:
      return VK_DOWN;
    case XK_Delete:
      return VK_DELETE;
    case XK_Shift_L:
    case XK_Shift_R:
      return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R:
      return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
      return VK_MENU;
    default:
      return static_cast<VirtualKey>(0);
  }
}

// The class name of every window of the program.
constexpr const char* kClassName = "dxf2zrg";

class X11Backend final : public NativeBackend {
 public:
  explicit X11Backend(Display* display) : display_(display) {
    screen_ = DefaultScreen(display_);
    deleteAtom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    protocolsAtom_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    nameAtom_ = XInternAtom(display_, "_NET_WM_NAME", False);
    utf8Atom_ = XInternAtom(display_, "UTF8_STRING", False);
    typeAtom_ = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
    dialogAtom_ = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    clipboardAtom_ = XInternAtom(display_, "CLIPBOARD", False);
    motifAtom_ = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
    activateAtom_ = XInternAtom(display_, "_DZ_ACTIVATE", False);
    openAtom_ = XInternAtom(display_, "_DZ_OPEN", False);
    pasteAtom_ = XInternAtom(display_, "_DZ_PASTE", False);
    incrAtom_ = XInternAtom(display_, "INCR", False);
    arrow_ = XCreateFontCursor(display_, XC_left_ptr);
    wait_ = XCreateFontCursor(display_, XC_watch);
    start_ = std::chrono::steady_clock::now();
    // A 24-bit true-colour screen with 32 bits per pixel, red high: the
    // layout of a cairo RGB24 picture.
    const Visual* visual = DefaultVisual(display_, screen_);
    int formats = 0;
    bool pixels32 = false;
    if (XPixmapFormatValues* f = XListPixmapFormats(display_, &formats)) {
      for (int i = 0; i < formats; ++i)
        if (f[i].depth == 24 && f[i].bits_per_pixel == 32) pixels32 = true;
      XFree(f);
    }
    directVisual_ = DefaultDepth(display_, screen_) == 24 && pixels32 &&
                    visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
                    visual->blue_mask == 0xFF;
    const std::uint32_t probe = 1;
    hostByteOrder_ = *reinterpret_cast<const unsigned char*>(&probe) == 1 ? LSBFirst : MSBFirst;
  }
  ~X11Backend() override {
    for (auto& [h, n] : windows_) {
      if (n.xsurface) cairo_surface_destroy(n.xsurface);
      XDestroyWindow(display_, n.xwindow);
    }
    XFreeCursor(display_, arrow_);
    XFreeCursor(display_, wait_);
    XCloseDisplay(display_);
  }

  Size ScreenSize() override {
    return Size{DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
  }

  void CreateNative(WindowHandle handle) override {
    WindowObject* w = Find(handle);
    if (!w) return;
    XSetWindowAttributes attrs{};
    attrs.background_pixel = WhitePixel(display_, screen_);
    attrs.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                       ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;
    attrs.override_redirect = w->kind == ClassKind::MenuPopup ? True : False;
    attrs.cursor = Sys().cursor == CursorHandle::Wait ? wait_ : arrow_;
    int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    ::Window xw = XCreateWindow(display_, RootWindow(display_, screen_), w->rect.left, w->rect.top,
                                static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixel | CWEventMask | CWOverrideRedirect | CWCursor, &attrs);
    XSetWMProtocols(display_, xw, &deleteAtom_, 1);
    SetSizeHints(xw, *w);
    XClassHint classHint{const_cast<char*>(kClassName), const_cast<char*>("Dxf2zrg")};
    XSetClassHint(display_, xw, &classHint);
    if (WindowObject* owner = TopLevelOf(w->parent)) {
      auto it = windows_.find(owner->handle);
      if (it != windows_.end()) XSetTransientForHint(display_, xw, it->second.xwindow);
    }
    if (w->kind == ClassKind::Dialog) {
      XChangeProperty(display_, xw, typeAtom_, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&dialogAtom_), 1);
      // A dialog has a fixed size: it can be moved and closed, not resized,
      // maximised or minimised, and its frame shows no buttons for those.
      constexpr long kFunctions = 1, kDecorations = 2;     // which fields count
      constexpr long kMove = 4, kClose = 32;               // functions
      constexpr long kBorder = 2, kTitle = 8, kMenu = 16;  // decorations
      long motif[5] = {kFunctions | kDecorations, kMove | kClose, kBorder | kTitle | kMenu, 0, 0};
      XChangeProperty(display_, xw, motifAtom_, motifAtom_, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(motif), 5);
    }
    NativeWindow n;
    n.xwindow = xw;
    n.width = width;
    n.height = height;
    n.xsurface =
        cairo_xlib_surface_create(display_, xw, DefaultVisual(display_, screen_), width, height);
    windows_[handle] = n;
    byX_[xw] = handle;
    SetTitle(handle);
  }

  void DestroyNative(WindowHandle handle) override {
    auto it = windows_.find(handle);
    if (it == windows_.end()) return;
    cairo_surface_destroy(it->second.xsurface);
    XDestroyWindow(display_, it->second.xwindow);
    byX_.erase(it->second.xwindow);
    windows_.erase(it);
    XFlush(display_);
  }

  void ShowNative(WindowHandle handle, bool show) override {
    auto it = windows_.find(handle);
    if (it == windows_.end()) return;
    if (show) {
      WindowObject* shown = Find(handle);
      if (shown && (shown->style & WS_MAXIMIZE)) {
        Atom states[2] = {XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                          XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
        XChangeProperty(display_, it->second.xwindow, XInternAtom(display_, "_NET_WM_STATE", False),
                        XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(states), 2);
      }
      XMapRaised(display_, it->second.xwindow);
      WindowObject* w = Find(handle);
      if (w) XMoveWindow(display_, it->second.xwindow, w->rect.left, w->rect.top);
    } else {
      XUnmapWindow(display_, it->second.xwindow);
    }
    XFlush(display_);
  }

  void MoveNative(WindowHandle handle) override {
    auto it = windows_.find(handle);
    WindowObject* w = Find(handle);
    if (it == windows_.end() || !w || inConfigure_) return;
    int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    // A dialog's fixed size moves with it, or the window manager would keep
    // the old one.
    if (w->kind == ClassKind::Dialog && (width != it->second.width || height != it->second.height))
      SetSizeHints(it->second.xwindow, *w);
    XMoveResizeWindow(display_, it->second.xwindow, w->rect.left, w->rect.top,
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
    it->second.width = width;
    it->second.height = height;
    cairo_xlib_surface_set_size(it->second.xsurface, width, height);
  }

  void SetTitle(WindowHandle handle) override {
    auto it = windows_.find(handle);
    WindowObject* w = Find(handle);
    if (it == windows_.end() || !w) return;
    std::string utf8 = Latin1ToUtf8(w->text);
    XChangeProperty(display_, it->second.xwindow, nameAtom_, utf8Atom_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
    XStoreName(display_, it->second.xwindow, w->text.c_str());
    XFlush(display_);
  }

  void Present(WindowHandle handle, const Rect& r) override {
    auto it = windows_.find(handle);
    WindowObject* w = Find(handle);
    if (it == windows_.end() || !w || !w->surface) return;
    cairo_surface_flush(w->surface);
    Rect part;
    const Rect whole{0, 0, cairo_image_surface_get_width(w->surface),
                     cairo_image_surface_get_height(w->surface)};
    if (!IntersectRect(&part, r, whole)) return;
    if (directVisual_) {
      // The picture's pixels are the screen's: the changed part goes to the
      // X window as it is.
      XImage* image =
          XCreateImage(display_, DefaultVisual(display_, screen_), 24, ZPixmap, 0,
                       reinterpret_cast<char*>(cairo_image_surface_get_data(w->surface)),
                       static_cast<unsigned>(whole.right), static_cast<unsigned>(whole.bottom), 32,
                       cairo_image_surface_get_stride(w->surface));
      if (image) {
        image->byte_order = hostByteOrder_;
        XPutImage(display_, it->second.xwindow, DefaultGC(display_, screen_), image, part.left,
                  part.top, part.left, part.top, static_cast<unsigned>(part.right - part.left),
                  static_cast<unsigned>(part.bottom - part.top));
        image->data = nullptr;  // the picture's own memory
        XDestroyImage(image);
        XFlush(display_);
        return;
      }
    }
    // Any other visual: cairo converts, the whole picture at once.
    cairo_t* cr = cairo_create(it->second.xsurface);
    cairo_set_source_surface(cr, w->surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(it->second.xsurface);
    XFlush(display_);
  }

  void SetCursorShape(CursorHandle cursor) override {
    Cursor c = cursor == CursorHandle::Wait ? wait_ : arrow_;
    for (auto& [h, n] : windows_) XDefineCursor(display_, n.xwindow, c);
    XFlush(display_);
  }

  void Beep() override {
    XBell(display_, 0);
    XFlush(display_);
  }

  void Poll() override {
    while (XPending(display_)) {
      XEvent e;
      XNextEvent(display_, &e);
      Handle(e);
    }
  }

  bool Wait(int timeoutMs) override {
    XFlush(display_);
    if (XPending(display_)) {
      Poll();
      return true;
    }
    int fd = ConnectionNumber(display_);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    select(fd + 1, &set, nullptr, nullptr, timeoutMs < 0 ? nullptr : &tv);
    Poll();
    return true;
  }

  std::string PastedText(WindowHandle handle) override {
    WindowObject* top = TopLevelOf(handle);
    auto it = top ? windows_.find(top->handle) : windows_.end();
    if (it == windows_.end()) return {};
    const ::Window requester = it->second.xwindow;
    // The clipboard (Ctrl+C elsewhere), else the selection (text marked
    // with the mouse); UTF-8 where the owner offers it, else Latin-1.
    for (Atom selection : {clipboardAtom_, static_cast<Atom>(XA_PRIMARY)}) {
      if (XGetSelectionOwner(display_, selection) == None) continue;
      for (Atom target : {utf8Atom_, static_cast<Atom>(XA_STRING)}) {
        std::string text;
        if (ConvertSelection(requester, selection, target, &text))
          return target == utf8Atom_ ? text : Latin1ToUtf8(text);
      }
    }
    return {};
  }

  std::uint64_t NativeId(WindowHandle handle) override {
    auto it = windows_.find(handle);
    return it == windows_.end() ? 0 : it->second.xwindow;
  }

  bool ActivateOther(std::uint64_t id, const std::vector<std::string>& paths) override {
    const auto target = static_cast<::Window>(id);
    XWindowAttributes attributes;
    XClassHint hint{};
    // Only a live window of this program (a stale id names nothing, or a
    // window of someone else).
    if (!XGetWindowAttributes(display_, target, &attributes) ||
        !XGetClassHint(display_, target, &hint))
      return false;
    const bool ours = hint.res_name && std::string(hint.res_name) == kClassName;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    if (!ours) return false;
    std::string payload;
    for (const std::string& p : paths) payload.append(p).push_back('\0');
    if (!payload.empty())
      XChangeProperty(display_, target, openAtom_, utf8Atom_, 8, PropModeAppend,
                      reinterpret_cast<const unsigned char*>(payload.data()),
                      static_cast<int>(payload.size()));
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = activateAtom_;
    e.xclient.format = 32;
    XSendEvent(display_, target, False, NoEventMask, &e);
    // A window manager is asked to bring it forward, as a task bar would.
    XEvent active{};
    active.xclient.type = ClientMessage;
    active.xclient.window = target;
    active.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    active.xclient.format = 32;
    active.xclient.data.l[0] = 2;
    active.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, RootWindow(display_, screen_), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &active);
    XSync(display_, False);
    return true;
  }

  std::uint32_t Now() override {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start_)
                                          .count());
  }

 private:
  // Position and size as the program asks for them; a dialog cannot be
  // resized (its smallest and largest sizes are its size).
  void SetSizeHints(::Window xw, const WindowObject& w) {
    const int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
    XSizeHints hints{};
    hints.flags = PPosition | PSize | USPosition;
    hints.x = w.rect.left;
    hints.y = w.rect.top;
    hints.width = width;
    hints.height = height;
    if (w.kind == ClassKind::Dialog) {
      hints.flags |= PMinSize | PMaxSize;
      hints.min_width = hints.max_width = width;
      hints.min_height = hints.max_height = height;
    }
    XSetWMNormalHints(display_, xw, &hints);
  }

  // Asks the selection's owner for its text and waits up to a second for it.
  bool ConvertSelection(::Window requester, Atom selection, Atom target, std::string* text) {
    XDeleteProperty(display_, requester, pasteAtom_);
    XConvertSelection(display_, selection, target, pasteAtom_, requester, CurrentTime);
    XFlush(display_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    XEvent e;
    while (!XCheckTypedWindowEvent(display_, requester, SelectionNotify, &e)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      int fd = ConnectionNumber(display_);
      fd_set set;
      FD_ZERO(&set);
      FD_SET(fd, &set);
      timeval tv{0, 20 * 1000};
      select(fd + 1, &set, nullptr, nullptr, &tv);
    }
    if (e.xselection.property == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, requester, pasteAtom_, 0, 64 * 1024, True, AnyPropertyType,
                           &type, &format, &count, &after, &data) != Success)
      return false;
    const bool ok = data && format == 8 && type != incrAtom_;
    if (ok) text->assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return ok;
  }

  // A later start of the program raised this window: the window in front
  // (a dialog, when one is open) comes up with the focus, and the paths the
  // other start left in the window's property are handed on.
  void TakeOpenRequest(::Window xw) {
    std::vector<std::string> paths;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, xw, openAtom_, 0, 1024 * 1024, True, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 8) {
      const std::string all(reinterpret_cast<const char*>(data), count);
      for (std::size_t at = 0; at < all.size();) {
        std::size_t end = all.find('\0', at);
        if (end == std::string::npos) end = all.size();
        if (end > at) paths.push_back(all.substr(at, end - at));
        at = end + 1;
      }
    }
    if (data) XFree(data);
    ::Window front = xw;
    if (auto it = windows_.find(Sys().active); it != windows_.end()) front = it->second.xwindow;
    XMapRaised(display_, xw);
    XMapRaised(display_, front);
    XSetInputFocus(display_, front, RevertToParent, CurrentTime);
    XFlush(display_);
    InputOpenRequest(std::move(paths));
  }

  // The window's place on the screen as the X server reports it, taken
  // over without moving the X window.
  static void TakePosition(WindowObject& w, int x, int y) {
    if (w.child || (x == w.rect.left && y == w.rect.top)) return;
    w.rect = Rect{x, y, x + w.rect.right - w.rect.left, y + w.rect.bottom - w.rect.top};
  }

  void Handle(XEvent& e) {
    auto it = byX_.find(e.xany.window);
    if (it == byX_.end()) return;
    WindowHandle handle = it->second;
    WindowObject* w = Find(handle);
    if (!w) return;
    switch (e.type) {
      case Expose:
        if (e.xexpose.count == 0) InputExpose(handle);
        break;
      case MapNotify:
        // Without a window manager nobody else gives a new window the keyboard.
        if (w->kind != ClassKind::MenuPopup)
          XSetInputFocus(display_, e.xmap.window, RevertToParent, CurrentTime);
        break;
      case ConfigureNotify: {
        NativeWindow& n = windows_[handle];
        // Under a window manager the window sits inside its frame: where it
        // really is on the screen is what popups and clicks are placed by.
        int rootX = 0, rootY = 0;
        ::Window child = 0;
        if (XTranslateCoordinates(display_, n.xwindow, RootWindow(display_, screen_), 0, 0, &rootX,
                                  &rootY, &child))
          TakePosition(*w, rootX, rootY);
        if (e.xconfigure.width != n.width || e.xconfigure.height != n.height) {
          n.width = e.xconfigure.width;
          n.height = e.xconfigure.height;
          cairo_xlib_surface_set_size(n.xsurface, n.width, n.height);
          inConfigure_ = true;
          MoveWindow(handle, w->rect.left, w->rect.top, n.width, n.height, true);
          inConfigure_ = false;
        }
        break;
      }
      case KeyPress:
      case KeyRelease: {
        char buffer[8] = {};
        KeySym sym = 0;
        int n = XLookupString(&e.xkey, buffer, sizeof buffer, &sym, nullptr);
        VirtualKey key = MapKey(sym);
        std::uint8_t mods = 0;
        if (e.xkey.state & ShiftMask) mods |= kModShift;
        if (e.xkey.state & ControlMask) mods |= kModControl;
        if (e.xkey.state & Mod1Mask) mods |= kModAlt;
        char c = n == 1 ? buffer[0] : 0;
        if (mods & kModAlt) {
          // With Alt the character is the key's own letter.
          if (key >= 'A' && key <= 'Z') c = static_cast<char>(key - 'A' + 'a');
        }
        if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) break;
        if (key == 0 && c == 0) break;
        InputKey(key, mods, e.type == KeyPress, e.type == KeyPress ? c : 0);
        break;
      }
      case ButtonPress:
      case ButtonRelease:
        TakePosition(*w, e.xbutton.x_root - e.xbutton.x, e.xbutton.y_root - e.xbutton.y);
        if (e.xbutton.button == Button1)
          InputMouse(w->rect.left + e.xbutton.x, w->rect.top + e.xbutton.y,
                     e.type == ButtonPress ? WM_LBUTTONDOWN : WM_LBUTTONUP);
        break;
      case ClientMessage:
        if (e.xclient.message_type == protocolsAtom_ &&
            static_cast<Atom>(e.xclient.data.l[0]) == deleteAtom_)
          InputClose(handle);
        if (e.xclient.message_type == activateAtom_) TakeOpenRequest(e.xclient.window);
        break;
      default:
        break;
    }
  }

  Display* display_;
  int screen_ = 0;
  Atom deleteAtom_, protocolsAtom_, nameAtom_, utf8Atom_, typeAtom_, dialogAtom_;
  Atom clipboardAtom_, pasteAtom_, incrAtom_, motifAtom_, activateAtom_, openAtom_;
  Cursor arrow_, wait_;
  std::map<WindowHandle, NativeWindow> windows_;
  std::map<::Window, WindowHandle> byX_;
  bool inConfigure_ = false;
  bool directVisual_ = false;
  int hostByteOrder_ = LSBFirst;
  std::chrono::steady_clock::time_point start_;
};

// An X error (a window gone before its request arrived) is no reason to end
// the program, which is Xlib's default.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

std::unique_ptr<NativeBackend> MakeX11Backend(const PlatformOptions& options) {
  XSetErrorHandler(IgnoreXError);
  Display* display = XOpenDisplay(options.display.empty() ? nullptr : options.display.c_str());
  if (!display) return nullptr;
  return std::make_unique<X11Backend>(display);
}

}  // namespace dz
