// Internal state of the window system shared by its sources: the window
// objects, the queue, the device contexts and the backend seam. Not for the
// program's own code, which uses window.h alone.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"

#define DZ_PLATFORM_ASSERT(cond)                                              \
  do {                                                                        \
    if (!(cond)) {                                                            \
      std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                           \
    }                                                                         \
  } while (0)

namespace dz {

bool SystemRunning();

// What a backend does for the shared code: native windows, presenting their
// pictures, waiting for input, the clock, cursor and beep.
class NativeBackend {
 public:
  virtual ~NativeBackend() = default;
  virtual Size ScreenSize() = 0;
  virtual void CreateNative(WindowHandle window) = 0;
  virtual void DestroyNative(WindowHandle window) = 0;
  virtual void ShowNative(WindowHandle window, bool show) = 0;
  virtual void MoveNative(WindowHandle window) = 0;
  virtual void SetTitle(WindowHandle window) = 0;
  // Copies the part r (surface pixels) of the top-level window's picture to
  // the screen.
  virtual void Present(WindowHandle window, const Rect& r) = 0;
  virtual void SetCursorShape(CursorHandle cursor) = 0;
  virtual void Beep() = 0;
  // Takes pending native input into the queue without waiting.
  virtual void Poll() = 0;
  // The same, for a program that looks at its queue while it is busy.
  virtual void PollWhileBusy() { Poll(); }
  // Waits at most timeoutMs (−1: no limit) for input. False when no input
  // can come any more (the headless script is exhausted).
  virtual bool Wait(int timeoutMs) = 0;
  virtual std::uint32_t Now() = 0;
  // What the user copied last (the clipboard, else the selection), asked
  // for by the window that pastes it. Empty when there is nothing.
  virtual std::string PastedText(WindowHandle window) = 0;
  // The native window's id, written where a later start of the program
  // finds it; and, in that later start, raising the window of that id and
  // handing it paths. False when that window is gone.
  virtual std::uint64_t NativeId(WindowHandle window) = 0;
  virtual bool ActivateOther(std::uint64_t id, const std::vector<std::string>& paths) = 0;
};

enum class ClassKind {
  Program,
  Dialog,
  Static,
  Icon,
  Button,
  Radio,
  GroupBox,
  Edit,
  ListBox,
  MenuPopup
};

struct WindowObject {
  WindowHandle handle = kNoWindow;
  ClassKind kind = ClassKind::Program;
  WindowProc proc;
  std::uint32_t classStyle = 0;
  BrushHandle classBackground = 0;
  std::uint32_t style = 0;
  std::string text;
  WindowHandle parent = kNoWindow;  // children: the parent; top level: the owner
  bool child = false;
  int id = -1;
  Rect rect;  // children: in the parent's client pixels; top level: outer rect on the screen
  bool visible = false;
  bool enabled = true;
  bool destroyed = false;
  bool invalid = false;
  bool eraseNeeded = false;
  Rect invalidRect;
  MenuHandle menu = nullptr;
  std::vector<WindowHandle> children;

  // Top level: the picture of the whole window, the part of it drawn since
  // it was last shown (empty: nothing), and the native window.
  cairo_surface_t* surface = nullptr;
  Rect dirty;
  std::uintptr_t native = 0;

  // Controls.
  std::string icon;
  bool checked = false;
  bool pressed = false;
  bool isDefault = false;
  std::string editText;
  int caret = 0;
  int selAnchor = 0;
  int scrollX = 0;
  int editLimit = kMaxWindowText;
  std::vector<std::string> items;
  int selected = -1;
  int topIndex = 0;

  // Dialogs.
  DialogProc dialogProc;
  bool ended = false;
  int result = 0;
  int defaultId = 0;

  // Menu bar and popups.
  int openPopup = -1;  // top level with a menu: the open popup's index
  WindowHandle popup = kNoWindow;
  int hotItem = -1;  // popup: the highlighted item
  WindowHandle menuOwner = kNoWindow;
};

struct GdiItem {
  enum Kind { Brush, Pen, Font, Bitmap } kind = Brush;
  ColorRef color = 0;
  bool null = false;
  bool stock = false;
  int width = 1;
  int bitmapWidth = 0;
  int bitmapHeight = 0;
  std::vector<std::uint8_t> bits;  // monochrome rows, 16-bit aligned
};

struct DcState {
  WindowHandle window = kNoWindow;  // 0 for memory contexts
  bool memory = false;
  int originX = 0;  // the client area's origin in the top-level surface
  int originY = 0;
  Rect clip;  // in surface pixels
  int bkMode = OPAQUE;
  ColorRef bkColor = Rgb(255, 255, 255);
  ColorRef textColor = Rgb(0, 0, 0);
  GdiObject pen = 0;
  GdiObject brush = 0;
  GdiObject font = 0;
  GdiObject bitmap = 0;
  ScreenPoint position;
  cairo_t* cr = nullptr;  // window contexts
  // What the context has drawn, in surface pixels; a paint context (and one
  // whose cairo context was handed out) counts its whole clip as drawn.
  Rect drawn;
  bool drawnAll = false;
};

struct TimerEntry {
  WindowHandle window = kNoWindow;
  unsigned id = 0;
  unsigned period = 0;
  std::uint32_t due = 0;
  bool pending = false;
};

struct ClassEntry {
  WindowClass cls;
  std::string name;
};

struct System {
  Backend backend = Backend::Headless;
  std::unique_ptr<NativeBackend> native;
  std::map<WindowHandle, std::unique_ptr<WindowObject>> windows;
  WindowHandle nextHandle = 1;
  std::vector<WindowHandle> topOrder;  // oldest first
  std::map<std::string, ClassEntry> classes;
  std::deque<Message> queue;
  bool quitPosted = false;
  int quitCode = 0;
  bool stopped = false;  // headless: the script is exhausted
  std::vector<TimerEntry> timers;
  std::map<GdiObject, GdiItem> gdi;
  GdiObject nextGdi = 1;
  GdiObject stock[SYSTEM_FONT + 1] = {};
  std::map<DeviceContext, DcState> dcs;
  DeviceContext nextDc = 1;
  std::vector<ResourceTable> resources;
  WindowHandle focus = kNoWindow;
  WindowHandle active = kNoWindow;
  WindowHandle capture = kNoWindow;
  std::uint8_t modifiers = 0;
  CursorHandle cursor = CursorHandle::Arrow;
  int beeps = 0;
  bool otherInstance = false;  // headless: as if another process held the module
  // The single instance: the lock this process holds (-1: none), the window
  // a later start raises, the other process's window when it holds the lock,
  // and the paths later starts handed over.
  int instanceLock = -1;
  WindowHandle instanceWindow = kNoWindow;
  std::uint64_t otherInstanceWindow = 0;
  std::vector<std::string> openRequests;
  std::vector<std::string> activatedWith;  // headless: what ActivateOtherInstance was given
  int modalDepth = 0;
  std::vector<WindowHandle> modalStack;
  // The system font.
  double fontSize = 12.0;
  int charWidth = 8;
  int charHeight = 16;
  int ascent = 12;
  int menuHeight = 20;
  // DOS files.
  std::map<char, std::string> drives;
  std::string currentDir = "c:\\";
};

System& Sys();
WindowObject* Find(WindowHandle window);
WindowObject* TopLevelOf(WindowHandle window);
// The client area's origin in its top-level surface.
ScreenPoint ClientOrigin(WindowHandle window);
// The client area's position on the screen.
ScreenPoint ClientToScreen(WindowHandle window, ScreenPoint p);
int NonClientTop(const WindowObject& w);

// Notes that part of a top-level picture (surface pixels) has changed, and
// shows the changed part of a top-level window on the screen.
void MarkSurfaceDirty(WindowObject& top, const Rect& r);
void PresentWindow(WindowHandle topLevel);
Rect UnionRect(const Rect& a, const Rect& b);  // an empty rectangle adds nothing

// Input from a backend (or the headless script), in the order it happened.
void InputKey(VirtualKey key, std::uint8_t modifiers, bool down, char character);
// x, y in screen pixels.
void InputMouse(int x, int y, MessageId action);
void InputClose(WindowHandle topLevel);
void InputExpose(WindowHandle topLevel);
// Another start of the program asked to open paths: noted for
// TakeOpenRequests, and WM_OPENREQUEST posted to the published window.
void InputOpenRequest(std::vector<std::string> paths);

// Room a window manager's title bar takes beside the caption (its icon and
// buttons), in pixels.
inline constexpr int kCaptionChrome = 100;
// Widens a dialog whose caption would not fit in its title bar, keeping it
// and its controls centred where they were.
void FitCaption(WindowObject& dialog);

// Shared drawing helpers (cairo on a top-level surface).
cairo_t* SurfaceContext(WindowHandle window, DeviceContext* dcOut);
// True for a valid UTF-8 text with characters beyond ASCII.
bool IsUtf8(std::string_view text);
std::string Latin1ToUtf8(std::string_view text);
void SetCairoColor(cairo_t* cr, ColorRef color);
void SelectSystemFont(cairo_t* cr);
double TextWidth(cairo_t* cr, std::string_view latin1);
void MeasureSystemFont();
cairo_t* DcCairo(DeviceContext dc);

// Paint of the built-in kinds.
void PaintNonClient(WindowObject& w);
bool IsUsableColor(const WindowObject& w);
LResult ControlProc(WindowObject& w, MessageId message, WParam wParam, LParam lParam);
LResult DialogDefaultProc(WindowObject& w, MessageId message, WParam wParam, LParam lParam);
// Keyboard of a dialog; true when the message was used.
bool DialogKeyboard(WindowObject& dialog, const Message& message);
// Menus.
bool MenuBarMouse(WindowObject& top, int x, int y, MessageId action);
bool MenuKey(WindowObject& top, const Message& message);
void OpenMenuPopup(WindowObject& top, int index);
void CloseMenus(WindowObject& top);
LResult MenuPopupProc(WindowObject& w, MessageId message, WParam wParam, LParam lParam);
void PaintMenuBar(WindowObject& top, cairo_t* cr);

std::unique_ptr<NativeBackend> MakeHeadlessBackend(const PlatformOptions& options);
std::unique_ptr<NativeBackend> MakeX11Backend(const PlatformOptions& options);

// Text with '&' mnemonics: the text without the ampersands and the letter
// that is underlined (0 for none).
std::string StripMnemonic(std::string_view text, char* mnemonic, int* underlineAt);
// Draws text (with mnemonics unless noPrefix) in rect: alignment 0 left, 1 centre,
// 2 right; lines break at '\n' and words wrap.
void DrawLabel(cairo_t* cr, const Rect& r, std::string_view text, int align, bool noPrefix,
               bool wrap);
void DrawFocusRect(cairo_t* cr, const Rect& r);

}  // namespace dz
