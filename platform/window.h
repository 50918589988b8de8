// The small window system the desktop program runs on: window classes and
// windows, one message queue with timers, painting through device contexts,
// modal dialogs built from templates held as data, the controls those
// dialogs use, menus and accelerators, cursors, beeps, and files named in DOS
// form ("c:\plans\plan.dxf") mapped onto the Linux file system.
//
// The calls carry the names and the effects the desktop program expects of
// its window system; every type, handle and value here is our own. Two
// backends run the same code: X11 (real windows, drawn with cairo) and
// headless (a fixed screen, scripted input entering through the same path as
// real input, every window drawn into an image that can be saved as PNG).
//
// One thread. All calls must come from the thread that called InitPlatform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

// ---------------------------------------------------------------------------
// Capacities

inline constexpr int kMaxWindowText = 255;         // characters of a window or control text
inline constexpr int kMaxListItems = 4096;         // entries of one list box
inline constexpr int kMaxDosPath = 255;            // characters of a DOS path
inline constexpr int kMaxModalDepth = 8;           // dialogs open inside one another
inline constexpr int kMaxTimers = 16;              // timers running at once
inline constexpr int kHeadlessScreenWidth = 1024;  // pixels of the headless screen
inline constexpr int kHeadlessScreenHeight = 768;

// ---------------------------------------------------------------------------
// Basic types

using WindowHandle = std::uint32_t;  // 0 is no window; a destroyed window's handle is never reused
inline constexpr WindowHandle kNoWindow = 0;
using MessageId = std::uint32_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// RGB colour: R + 256·G + 65536·B, top byte 0.
using ColorRef = std::uint32_t;
constexpr ColorRef Rgb(int r, int g, int b) {
  return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

struct ScreenPoint {
  int x = 0;
  int y = 0;
};
struct Size {
  int cx = 0;
  int cy = 0;
};
// Right and bottom are outside the rectangle.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};
bool IntersectRect(Rect* out, const Rect& a, const Rect& b);  // false when empty
bool PtInRect(const Rect& r, ScreenPoint p);

constexpr std::uint16_t LowWord(LParam v) {
  return static_cast<std::uint16_t>(v & 0xFFFF);
}
constexpr std::uint16_t HighWord(LParam v) {
  return static_cast<std::uint16_t>((v >> 16) & 0xFFFF);
}
constexpr LParam MakeLong(std::uint16_t low, std::uint16_t high) {
  return static_cast<LParam>(static_cast<std::uint32_t>(low) |
                             (static_cast<std::uint32_t>(high) << 16));
}

// ---------------------------------------------------------------------------
// Platform start and the backends

enum class Backend { X11, Headless };

struct PlatformOptions {
  // X11: the display name, empty for $DISPLAY.
  std::string display;
  // Headless: the screen size in pixels.
  int screenWidth = kHeadlessScreenWidth;
  int screenHeight = kHeadlessScreenHeight;
};

// Starts the window system. False when the backend cannot start (no X
// display). Calling it again first shuts the running one down, so each test
// can start from a clean system.
bool InitPlatform(Backend backend, const PlatformOptions& options = {});
// Destroys every window and frees the backend.
void ShutdownPlatform();
Backend CurrentBackend();

// Only one program of a module runs at once (per user and display). True when
// this process now holds the module; false when another process holds it.
// Headless: true unless HeadlessSetOtherInstance(true) was called.
bool ClaimSingleInstance(const char* moduleName);
// The window that a later start of the program raises and hands its paths
// to (after ClaimSingleInstance succeeded).
void PublishInstanceWindow(WindowHandle window);
// After ClaimSingleInstance failed: raises the other process's published
// window and hands it the paths (Linux paths, possibly none). False when
// that window cannot be reached.
bool ActivateOtherInstance(const std::vector<std::string>& paths);
// The paths later starts handed over, oldest first; forgotten once taken.
std::vector<std::string> TakeOpenRequests();

// ---------------------------------------------------------------------------
// Messages (our own numbers)

inline constexpr MessageId WM_NULL = 0x0000;
inline constexpr MessageId WM_CREATE = 0x0001;
inline constexpr MessageId WM_DESTROY = 0x0002;
inline constexpr MessageId WM_SIZE = 0x0004;
inline constexpr MessageId WM_SETFOCUS = 0x0007;
inline constexpr MessageId WM_KILLFOCUS = 0x0008;
inline constexpr MessageId WM_SETTEXT = 0x000C;
inline constexpr MessageId WM_GETTEXT = 0x000D;  // wParam = buffer size, lParam = char*
inline constexpr MessageId WM_GETTEXTLENGTH = 0x000E;
inline constexpr MessageId WM_PAINT = 0x000F;
inline constexpr MessageId WM_CLOSE = 0x0010;
inline constexpr MessageId WM_QUIT = 0x0012;        // wParam = exit code
inline constexpr MessageId WM_ERASEBKGND = 0x0014;  // wParam = device context
inline constexpr MessageId WM_KEYDOWN = 0x0100;     // wParam = virtual key
inline constexpr MessageId WM_KEYUP = 0x0101;
inline constexpr MessageId WM_CHAR = 0x0102;        // wParam = character (8-bit)
inline constexpr MessageId WM_SYSKEYDOWN = 0x0104;  // a key with Alt held
inline constexpr MessageId WM_SYSKEYUP = 0x0105;
inline constexpr MessageId WM_SYSCHAR = 0x0106;     // a character with Alt held
inline constexpr MessageId WM_INITDIALOG = 0x0110;  // wParam = control to get the focus
inline constexpr MessageId WM_COMMAND =
    0x0111;  // wParam = id; lParam = MakeLong(control, notification)
inline constexpr MessageId WM_SYSCOMMAND = 0x0112;
inline constexpr MessageId WM_TIMER = 0x0113;      // wParam = timer id
inline constexpr MessageId WM_MOUSEMOVE = 0x0200;  // lParam = MakeLong(x, y), client pixels
inline constexpr MessageId WM_LBUTTONDOWN = 0x0201;
inline constexpr MessageId WM_LBUTTONUP = 0x0202;
inline constexpr MessageId WM_LBUTTONDBLCLK = 0x0203;
inline constexpr MessageId WM_USER = 0x0400;
// Posted to the window given to PublishInstanceWindow when another start of
// the program has raised it; TakeOpenRequests gives the paths it handed over.
inline constexpr MessageId WM_OPENREQUEST = WM_USER + 0x600;

// Dialog messages.
inline constexpr MessageId DM_GETDEFID = WM_USER + 0;  // result = MakeLong(id, DC_HASDEFID)
inline constexpr MessageId DM_SETDEFID = WM_USER + 1;  // wParam = id of the new default push button
inline constexpr std::uint16_t DC_HASDEFID = 0x534B;

// Button messages and notifications.
inline constexpr MessageId BM_GETCHECK = WM_USER + 0x100;
inline constexpr MessageId BM_SETCHECK = WM_USER + 0x101;  // wParam = 0 or 1
inline constexpr MessageId BM_SETSTYLE = WM_USER + 0x102;  // wParam = ButtonStyle bits
inline constexpr MessageId BM_CLICK = WM_USER + 0x103;
inline constexpr std::uint16_t BN_CLICKED = 0;

// Edit field messages.
inline constexpr MessageId EM_GETSEL = WM_USER + 0x200;  // result = MakeLong(start, end)
inline constexpr MessageId EM_SETSEL =
    WM_USER + 0x201;  // lParam = MakeLong(start, end); 0x7FFF = to the end
inline constexpr MessageId EM_LIMITTEXT = WM_USER + 0x202;  // wParam = characters, 0: 255
inline constexpr std::uint16_t EN_CHANGE = 0x0300;

// List box messages and notifications. Errors return LB_ERR.
inline constexpr MessageId LB_ADDSTRING = WM_USER + 0x300;  // lParam = const char*; result = index
inline constexpr MessageId LB_RESETCONTENT = WM_USER + 0x301;
inline constexpr MessageId LB_GETCOUNT = WM_USER + 0x302;
inline constexpr MessageId LB_GETCURSEL = WM_USER + 0x303;
inline constexpr MessageId LB_SETCURSEL = WM_USER + 0x304;  // wParam = index, -1 for none
inline constexpr MessageId LB_GETTEXT = WM_USER + 0x305;    // wParam = index, lParam = char* (256)
inline constexpr MessageId LB_GETTEXTLEN = WM_USER + 0x306;
inline constexpr MessageId LB_GETTOPINDEX = WM_USER + 0x307;
inline constexpr MessageId LB_SETTOPINDEX = WM_USER + 0x308;  // wParam = index
inline constexpr LResult LB_ERR = -1;
inline constexpr std::uint16_t LBN_SELCHANGE = 1;
inline constexpr std::uint16_t LBN_DBLCLK = 2;

// Standard command ids of dialogs.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// System commands (WM_SYSCOMMAND wParam).
inline constexpr WParam SC_CLOSE = 0xF060;

// ---------------------------------------------------------------------------
// Keys (our own virtual key numbers; letters and digits are their upper-case
// ASCII codes)

enum VirtualKey : std::uint16_t {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,  // Alt
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_DELETE = 0x2E,
  VK_F1 = 0x70,
  VK_F2,
  VK_F3,
  VK_F4,
  VK_F5,
  VK_F6,
  VK_F7,
  VK_F8,
  VK_F9,
  VK_F10,
  VK_F11,
  VK_F12,
};

// Modifier bits of scripted keys and accelerators.
inline constexpr std::uint8_t kModShift = 1;
inline constexpr std::uint8_t kModControl = 2;
inline constexpr std::uint8_t kModAlt = 4;

// True while the key is held (VK_SHIFT, VK_CONTROL, VK_MENU), as of the
// message being processed.
bool IsKeyDown(VirtualKey key);

// ---------------------------------------------------------------------------
// Window styles (our own bits)

inline constexpr std::uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t WS_GROUP = 0x00020000;
inline constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_HSCROLL = 0x00100000;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;  // includes WS_BORDER
inline constexpr std::uint32_t WS_MAXIMIZE = 0x01000000;
inline constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_MINIMIZEBOX = 0x00000400;  // shares bits with control styles
inline constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00000800;
inline constexpr std::uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Class styles.
inline constexpr std::uint32_t CS_VREDRAW = 0x0001;
inline constexpr std::uint32_t CS_HREDRAW = 0x0002;
inline constexpr std::uint32_t CS_DBLCLKS = 0x0008;

// Control styles: the low 16 bits, meaning depends on the control kind.
inline constexpr std::uint32_t SS_LEFT = 0x0000;
inline constexpr std::uint32_t SS_CENTER = 0x0001;
inline constexpr std::uint32_t SS_RIGHT = 0x0002;
inline constexpr std::uint32_t SS_NOPREFIX = 0x0080;   // '&' shown as it is
inline constexpr std::uint32_t ES_LOWERCASE = 0x0010;  // typed letters become lower case
inline constexpr std::uint32_t ES_AUTOHSCROLL = 0x0080;
inline constexpr std::uint32_t LBS_NOTIFY = 0x0001;  // selection change and double click notify
inline constexpr std::uint32_t LBS_SORT = 0x0002;    // entries kept sorted, without regard to case
inline constexpr std::uint32_t BS_PUSHBUTTON = 0x0000;
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x0001;  // the thick frame; Enter presses it

// ShowWindow modes.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// CreateWindow: let the system choose the position or the size.
inline constexpr int CW_USEDEFAULT = -32768;

// ---------------------------------------------------------------------------
// Resources held as data: icons, monochrome bitmaps, dialog templates, menus
// and accelerator tables. A program registers its tables once after
// InitPlatform; the Load calls and DialogBox find them by name.

// An icon as rows of characters, one per pixel: '.' transparent, '0'-'9' and
// 'a'-'f' the sixteen colours of the classic palette (0 black, 7 light gray,
// 8 dark gray, f white, 9 light blue, c light red, e yellow...).
struct IconImage {
  const char* name;
  int width;
  int height;
  const char* const* rows;  // height rows of width characters
};

// A monochrome bitmap: rows of ((width + 15) / 16) * 2 bytes, the leftmost
// pixel in the top bit of the first byte; a set bit is 1.
struct BitmapImage {
  const char* name;
  int width;
  int height;
  const std::uint8_t* bits;
};

enum class ControlKind {
  Static,       // text; SS_LEFT, SS_CENTER or SS_RIGHT; '&' underlines the next letter
  Icon,         // text is the icon's resource name
  PushButton,   // BS_DEFPUSHBUTTON for the default button
  RadioButton,  // automatic within its group
  GroupBox,     // a frame with its text at the top left
  Edit,         // single-line edit field; WS_BORDER, ES_LOWERCASE
  ListBox,      // LBS_SORT, LBS_NOTIFY, WS_VSCROLL, WS_BORDER
};

// Positions and sizes in dialog units: 4 horizontal and 8 vertical units per
// character of the system font (its average width and its height).
struct ControlTemplate {
  ControlKind kind;
  int id;  // -1 for controls nobody addresses
  const char* text;
  int x, y, cx, cy;
  std::uint32_t style;  // control bits | WS_TABSTOP | WS_GROUP | WS_BORDER | WS_VSCROLL ...
};

struct DialogTemplate {
  const char* name;
  std::uint32_t style;  // WS_POPUP | WS_CAPTION [| WS_SYSMENU]
  int x, y, cx, cy;     // dialog units, relative to the owner's client area
  const char* caption;
  std::span<const ControlTemplate> controls;  // also the Tab order
};

// A menu item. text may hold '\t' followed by an accelerator text, drawn
// right-aligned ("Convert &file...\tF2"). A null text is a separator.
struct MenuItemTemplate {
  const char* text;
  int id;
};
struct MenuPopupTemplate {
  const char* text;  // "&File"
  std::span<const MenuItemTemplate> items;
};
struct MenuTemplate {
  const char* name;
  std::span<const MenuPopupTemplate> popups;
};

struct Accelerator {
  VirtualKey key;
  std::uint8_t modifiers;  // kModShift | kModControl | kModAlt
  int command;             // sent as WM_COMMAND with notification 1
};
struct AcceleratorTable {
  const char* name;
  std::span<const Accelerator> entries;
};

struct ResourceTable {
  std::span<const IconImage> icons;
  std::span<const BitmapImage> bitmaps;
  std::span<const DialogTemplate> dialogs;
  std::span<const MenuTemplate> menus;
  std::span<const AcceleratorTable> accelerators;
};
// Adds the tables (kept by reference: they must outlive the platform).
void RegisterResources(const ResourceTable& table);

// ---------------------------------------------------------------------------
// Windows

using WindowProc = std::function<LResult(WindowHandle, MessageId, WParam, LParam)>;
// Returns true when it handled the message.
using DialogProc = std::function<bool(WindowHandle, MessageId, WParam, LParam)>;

using IconHandle = const IconImage*;
using MenuHandle = const MenuTemplate*;
using AccelHandle = const AcceleratorTable*;
enum class CursorHandle { NoCursor, Arrow, Wait };
enum class SystemCursor { Arrow, Wait };  // IDC_ARROW, IDC_WAIT
inline constexpr SystemCursor IDC_ARROW = SystemCursor::Arrow;
inline constexpr SystemCursor IDC_WAIT = SystemCursor::Wait;

using BrushHandle = std::uint32_t;  // a GDI object handle, see below

struct WindowClass {
  std::uint32_t style = 0;  // CS_ bits
  WindowProc proc;
  IconHandle icon = nullptr;
  CursorHandle cursor = CursorHandle::Arrow;
  BrushHandle background = 0;  // 0: the window erases nothing itself
  const char* menuName = nullptr;
  const char* className = nullptr;
};

// False when the name is taken or the class is incomplete.
bool RegisterClass(const WindowClass& windowClass);

// A top-level window when parent is kNoWindow (X11: its own window, named with
// the title in UTF-8; an owned one is transient for its owner's top level).
// Sends WM_CREATE before it returns. kNoWindow on failure.
WindowHandle CreateWindow(const char* className, const char* title, std::uint32_t style, int x,
                          int y, int width, int height, WindowHandle parent,
                          MenuHandle menu = nullptr);
// Sends WM_DESTROY to the window and its children, then frees them.
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);
bool ShowWindow(WindowHandle window, int mode);
void UpdateWindow(WindowHandle window);  // paints now if anything is invalid
// null rect: the whole client area.
void InvalidateRect(WindowHandle window, const Rect* rect, bool erase);
void ValidateRect(WindowHandle window, const Rect* rect);

bool MoveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint);
// The outer rectangle in screen pixels (top-level windows include their
// caption and frame, which this system draws itself).
bool GetWindowRect(WindowHandle window, Rect* rect);
// The client area, at (0, 0).
bool GetClientRect(WindowHandle window, Rect* rect);

void SetWindowText(WindowHandle window, const char* text);
// Copies at most size − 1 characters and a terminating zero; returns the length copied.
int GetWindowText(WindowHandle window, char* buffer, int size);
std::string GetWindowTextString(WindowHandle window);

WindowHandle GetParent(WindowHandle window);
// True when window is a child (or a child's child...) of parent.
bool IsChild(WindowHandle parent, WindowHandle window);
WindowHandle GetFocus();
// Returns the window that had the focus before.
WindowHandle SetFocus(WindowHandle window);
WindowHandle GetActiveWindow();
bool EnableWindow(WindowHandle window, bool enable);
int GetDlgCtrlID(WindowHandle control);

LResult DefWindowProc(WindowHandle window, MessageId message, WParam wParam, LParam lParam);
LResult SendMessage(WindowHandle window, MessageId message, WParam wParam, LParam lParam);
bool PostMessage(WindowHandle window, MessageId message, WParam wParam, LParam lParam);

// ---------------------------------------------------------------------------
// The message queue

struct Message {
  WindowHandle window = kNoWindow;
  MessageId message = WM_NULL;
  WParam wParam = 0;
  LParam lParam = 0;
  std::uint32_t time = 0;  // milliseconds
};

// Waits for the next message of any window (window kNoWindow) or of the given
// window, with message numbers in [first, last] (0, 0: all). False on WM_QUIT.
bool GetMessage(Message* message, WindowHandle window, MessageId first, MessageId last);

inline constexpr unsigned PM_NOREMOVE = 0x0000;
inline constexpr unsigned PM_REMOVE = 0x0001;
inline constexpr unsigned PM_NOYIELD = 0x0002;
// Looks without waiting. It never runs another message: no window procedure
// is called and no input or paint is handled while it looks, so a running
// conversion can take its own timer messages (first = last = WM_TIMER) and
// nothing else.
bool PeekMessage(Message* message, WindowHandle window, MessageId first, MessageId last,
                 unsigned flags);
// Turns key presses into WM_CHAR / WM_SYSCHAR messages.
bool TranslateMessage(const Message* message);
// Calls the window procedure of the message's window; returns its result.
LResult DispatchMessage(const Message* message);
void PostQuitMessage(int exitCode);

// A timer posts WM_TIMER to the window every period milliseconds (at most
// one pending per timer). Returns the id, 0 when no timer is free.
unsigned SetTimer(WindowHandle window, unsigned id, unsigned periodMs);
bool KillTimer(WindowHandle window, unsigned id);

// Milliseconds since the platform started (headless: the scripted clock).
std::uint32_t GetTickCount();

// ---------------------------------------------------------------------------
// Menus and accelerators

MenuHandle LoadMenu(const char* name);
AccelHandle LoadAccelerators(const char* name);
// When the message is a key matching an entry, sends WM_COMMAND(entry's
// command, MakeLong(0, 1)) to window and returns true.
bool TranslateAccelerator(WindowHandle window, AccelHandle table, const Message* message);

// ---------------------------------------------------------------------------
// Painting

using DeviceContext = std::uint32_t;  // 0 is none
using GdiObject = std::uint32_t;      // brushes, pens, fonts, bitmaps; 0 is none
using PenHandle = GdiObject;
using FontHandle = GdiObject;
using BitmapHandle = GdiObject;

struct PaintStruct {
  DeviceContext dc = 0;
  bool erase = false;
  Rect paint;  // the update rectangle, client pixels
};

DeviceContext BeginPaint(WindowHandle window, PaintStruct* paint);
void EndPaint(WindowHandle window, const PaintStruct* paint);
// A context for drawing on the client area outside WM_PAINT.
DeviceContext GetDC(WindowHandle window);
int ReleaseDC(WindowHandle window, DeviceContext dc);

enum StockObject {
  WHITE_BRUSH,
  LTGRAY_BRUSH,
  GRAY_BRUSH,
  DKGRAY_BRUSH,
  BLACK_BRUSH,
  NULL_BRUSH,
  WHITE_PEN,
  BLACK_PEN,
  NULL_PEN,
  SYSTEM_FONT,
};
GdiObject GetStockObject(StockObject which);
BrushHandle CreateSolidBrush(ColorRef color);
PenHandle CreatePen(int width, ColorRef color);
// Returns the object of the same kind that was selected before.
GdiObject SelectObject(DeviceContext dc, GdiObject object);
// Stock objects are never deleted; selected objects are not either.
bool DeleteObject(GdiObject object);

int FillRect(DeviceContext dc, const Rect& rect, BrushHandle brush);
// Draws the outline with the selected pen and fills it with the selected brush.
bool Rectangle(DeviceContext dc, int left, int top, int right, int bottom);
ScreenPoint MoveTo(DeviceContext dc, int x, int y);  // returns the previous position
// Draws from the current position to (x, y), the end point excluded.
bool LineTo(DeviceContext dc, int x, int y);

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
int SetBkMode(DeviceContext dc, int mode);
ColorRef SetBkColor(DeviceContext dc, ColorRef color);
ColorRef SetTextColor(DeviceContext dc, ColorRef color);
// The text's top-left corner at (x, y), in the selected font. length −1:
// up to the terminating zero. Texts are 8-bit Latin-1; a text that is valid
// UTF-8 with characters beyond ASCII is taken as UTF-8.
bool TextOut(DeviceContext dc, int x, int y, const char* text, int length);
Size GetTextExtent(DeviceContext dc, const char* text, int length);
struct TextMetrics {
  int height = 0;
  int ascent = 0;
  int averageCharWidth = 0;
};
bool GetTextMetrics(DeviceContext dc, TextMetrics* metrics);

// Monochrome bitmaps, memory contexts and block transfers. Copying from a
// monochrome source into a colour context turns set bits into the
// destination's background colour and clear bits into its text colour.
BitmapHandle LoadBitmap(const char* name);
BitmapHandle CreateBitmap(int width, int height, const std::uint8_t* bits);  // BitmapImage rows
Size GetBitmapSize(BitmapHandle bitmap);
DeviceContext CreateCompatibleDC(DeviceContext dc);
bool DeleteDC(DeviceContext dc);

using RasterOp = std::uint32_t;
inline constexpr RasterOp SRCCOPY = 1;     // destination := source
inline constexpr RasterOp SRCAND = 2;      // destination := source AND destination
inline constexpr RasterOp MERGEPAINT = 3;  // destination := (NOT source) OR destination
bool BitBlt(DeviceContext dest, int x, int y, int width, int height, DeviceContext source,
            int sourceX, int sourceY, RasterOp op);

IconHandle LoadIcon(const char* name);
bool DrawIcon(DeviceContext dc, int x, int y, IconHandle icon);

// Screen size for centring windows.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
int GetDeviceCaps(DeviceContext dc, int index);
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
int GetSystemMetrics(int index);

// Cursors and beeps.
CursorHandle LoadCursor(SystemCursor which);
CursorHandle SetCursor(CursorHandle cursor);  // returns the previous one
void MessageBeep(unsigned type);              // 0: the default beep

// ---------------------------------------------------------------------------
// Dialogs

// Runs a modal dialog from the template, owned by owner: creates it (WM_INITDIALOG
// with the first tab-stop control in wParam; when the procedure returns true,
// that control gets the focus), disables the owner, runs its own message loop
// until EndDialog, then destroys it and returns EndDialog's result. −1 when the
// template is unknown or the dialog cannot be made.
int DialogBox(const char* templateName, WindowHandle owner, DialogProc proc);
int DialogBoxIndirect(const DialogTemplate& dialog, WindowHandle owner, DialogProc proc);
bool EndDialog(WindowHandle dialog, int result);
// A modeless dialog from the template, owned by owner (which stays enabled):
// created, initialised (WM_INITDIALOG as above) and shown; it lives until
// DestroyWindow. kNoWindow when the template is unknown. Its keyboard works
// when the program's loop hands each message to IsDialogMessage first.
WindowHandle CreateDialog(const char* templateName, WindowHandle owner, DialogProc proc);
// Applies the dialog keyboard (Tab, Enter, Escape, arrows, mnemonics) to a
// message for the dialog or one of its controls; true when it was used.
bool IsDialogMessage(WindowHandle dialog, Message* message);

WindowHandle GetDlgItem(WindowHandle dialog, int id);
void SetDlgItemText(WindowHandle dialog, int id, const char* text);
int GetDlgItemText(WindowHandle dialog, int id, char* buffer, int size);
LResult SendDlgItemMessage(WindowHandle dialog, int id, MessageId message, WParam wParam,
                           LParam lParam);
// Checks `check` and clears the other radio buttons with ids first..last.
bool CheckRadioButton(WindowHandle dialog, int first, int last, int check);
bool CheckDlgButton(WindowHandle dialog, int id, bool check);
bool IsDlgButtonChecked(WindowHandle dialog, int id);

// Converts a rectangle in dialog units to pixels.
bool MapDialogRect(WindowHandle dialog, Rect* rect);
// Average character width and height of the system font, in pixels.
Size GetDialogBaseUnits();

// ---------------------------------------------------------------------------
// Files in DOS form
//
// Paths look like "c:\plans\plan.dxf". Each drive letter maps to a directory
// of the Linux file system (by default c: is "/"), and names are matched
// without regard to case. Names that do not fit 8.3 (long names, blanks,
// several periods, a letter-case twin in the same directory) are listed
// under a short alias such as "mypla~1.dxf" that resolves back to the real
// file; an underscore in a typed name also matches a blank. docs/dos_paths.md
// describes the whole mapping.

// Maps a drive letter ('a'..'z') to a Linux directory. An empty root removes it.
void MapDrive(char letter, const char* nativeRoot);
// The Linux path of a DOS path (absolute, or relative to the current
// directory). Components that do not exist yet keep their name as written.
// False when the drive is not mapped or the path is not valid.
bool NativePath(const char* dosPath, std::string* native);
// The Linux path a new file of this DOS path gets: its directory found as
// NativePath finds it, its own name exactly as written (so plan.ZRG is
// created beside an existing plan.zrg, as on any Linux program's command
// line). False as for NativePath.
bool NewFileNativePath(const char* dosPath, std::string* native);
// The DOS path of an existing Linux path under a mapped drive, directories
// ending with a backslash.
bool DosPathFromNative(const char* nativePath, std::string* dosPath);
// The absolute form of a DOS path, its existing components named by their
// Linux names ("c:\PLANS\x.zrg" gives "c:\Plans\x.zrg" when the directory
// is /Plans); components that do not exist are kept as written.
bool FullDosPath(const char* dosPath, std::string* full);
// The current drive and directory, "c:\plans\" (always ending with '\').
std::string GetCurrentDosDirectory();
bool SetCurrentDosDirectory(const char* dosPath);

// List filling as the dialogs expect it.
inline constexpr unsigned DDL_READWRITE = 0x0000;  // ordinary files
inline constexpr unsigned DDL_DIRECTORY = 0x0010;  // subdirectories, as "[name]" and "[..]"
inline constexpr unsigned DDL_DRIVES = 0x4000;     // drives, as "[-c-]"
inline constexpr unsigned DDL_EXCLUSIVE = 0x8000;  // only the kinds asked for
// Fills list listId with the entries matching pattern ("c:\plans\*.dxf",
// a directory, or a pattern alone), sorted, names in lower case. On
// success makes the directory the current one, leaves the pattern alone in
// pattern (which holds kMaxDosPath + 1 characters), and, when staticId is
// not 0, shows the current directory in that static control. False when the
// directory cannot be listed (nothing is changed).
bool DlgDirList(WindowHandle dialog, char* pattern, int listId, int staticId, unsigned attributes);
// Copies the selected entry of list listId into out (kMaxDosPath + 1
// characters): a file's name; a directory as "name\" and the parent as
// "..\"; a drive as "c:". Returns true when the entry is a directory or a
// drive. Without a selection, out is empty.
bool DlgDirSelect(WindowHandle dialog, char* out, int listId);

struct OfStruct {
  std::string path;  // the DOS path as it was resolved
};
inline constexpr unsigned OF_READ = 0x0000;
inline constexpr unsigned OF_EXIST = 0x4000;  // tests whether the file exists, then closes it
// The file's own name must be the one written, in its case too: whether
// creating that name would meet an existing file (new files get exactly the
// name written, see NewFileNativePath).
inline constexpr unsigned OF_EXACTNAME = 0x0800;
using DosFile = int;
inline constexpr DosFile HFILE_ERROR = -1;
// Opens an ordinary file by its DOS path. With OF_EXIST returns a positive
// value when the file exists and leaves nothing open.
DosFile OpenFile(const char* dosPath, OfStruct* info, unsigned mode);
int _lclose(DosFile file);
// Size in bytes and time of the last write of an open file.
bool GetFileStatus(DosFile file, long* size, std::time_t* lastWrite);

// Searches a directory by DOS pattern ("c:\dxf\*.DXF"): ordinary files only,
// in the order the directory lists them. name is the entry's DOS name.
struct DosFindData {
  std::string name;
  long size = 0;
  // state of the search
  std::vector<std::string> pending;
  std::string pendingDir;
};
bool DosFindFirst(const char* dosPattern, DosFindData* found);
bool DosFindNext(DosFindData* found);

// The conversion's file services for DOS paths: every path is mapped with
// NativePath, then handed to SystemFiles().
class FileService;
FileService& DosFileService();

// In place, for 8-bit Latin-1 texts.
char* AnsiLower(char* text);
char* AnsiUpper(char* text);

// ---------------------------------------------------------------------------
// Saving a window's picture

// Writes what the window (with its frame and caption, for top-level windows)
// shows now as a PNG file, after painting what is invalid.
bool SaveWindowPng(WindowHandle window, const char* path);

// ---------------------------------------------------------------------------
// Headless scripting (only with Backend::Headless)
//
// Scripted steps wait in one queue. Whenever a message loop has nothing left
// to do (GetMessage would wait, a dialog is idle), the next step runs; input
// steps feed the same path as real keyboard and mouse input, to the active
// window. When the queue is empty and a loop would wait, the headless system
// ends it: GetMessage returns false and every open dialog ends with −1, so a
// test never hangs.

// Keys: a key press with modifiers (kModAlt gives WM_SYSKEYDOWN), then its release.
void HeadlessKey(VirtualKey key, std::uint8_t modifiers = 0);
// Each character as a key press that yields WM_CHAR (Latin-1).
void HeadlessType(std::string_view text);
// What Ctrl+V in an edit field pastes (its first line).
void HeadlessSetClipboard(std::string_view text);
// A click (button down and up) in client pixels of the active window.
void HeadlessClick(int x, int y);
void HeadlessDoubleClick(int x, int y);
// A click in dialog units of the active dialog.
void HeadlessClickUnits(int x, int y);
// A click in the middle of the active dialog's control with this id;
// HeadlessClickListItem clicks the list's visible entry (index from the top index).
void HeadlessClickItem(int id);
void HeadlessDoubleClickItem(int id);
void HeadlessClickListItem(int id, int index);
void HeadlessDoubleClickListItem(int id, int index);
// Advances the clock; due timers post WM_TIMER.
void HeadlessTick(unsigned ms);
// Runs a function (typically checks, or more steps) as a step.
void HeadlessCall(std::function<void()> step);

// Runs now, outside the queue: advances the clock at once (for busy loops
// that look for timer messages themselves).
void HeadlessAdvanceClock(unsigned ms);
// Makes every reading of the clock advance it by ms (0: the clock moves only
// when told), as time passes for a program busy with its own work.
void HeadlessSetClockSpeed(unsigned msPerRead);
// Queues a step for a program busy with its own work: the steps queued
// this way run one by one, each when the program next looks at its queue
// with PeekMessage, as real input arrives while a program works. Scripted
// input inside such a step (HeadlessKey, HeadlessClickItem, ...) enters at
// once instead of being queued.
void HeadlessWhileBusy(std::function<void()> step);
// Dispatches every pending message and runs every scripted step, without
// waiting. For tests that run no loop of their own.
void HeadlessRunUntilIdle();
// Number of scripted steps not yet run.
std::size_t HeadlessPendingSteps();

// What the program did that has no window.
int HeadlessBeepCount();
// How often, and how many pixels, the program has shown on the screen.
struct HeadlessPresented {
  std::size_t times = 0;
  std::size_t pixels = 0;
};
HeadlessPresented HeadlessPresentedSoFar();
CursorHandle HeadlessCurrentCursor();
// Makes ClaimSingleInstance fail, as if another process held the module;
// ActivateOtherInstance then succeeds and HeadlessActivatedWith tells what
// it was given.
void HeadlessSetOtherInstance(bool running);
std::vector<std::string> HeadlessActivatedWith();
// A step: another start of the program hands over paths, as
// ActivateOtherInstance in that process would.
void HeadlessOpenRequest(std::vector<std::string> paths);

// Queries for checks.
std::vector<std::string> ListBoxItems(WindowHandle dialog, int id);
int ListBoxSelection(WindowHandle dialog, int id);  // −1 for none
std::string DlgItemText(WindowHandle dialog, int id);
int DefaultButtonId(WindowHandle dialog);  // 0 for none
// The screen rectangle of a dialog's control, in pixels.
Rect ControlScreenRect(WindowHandle dialog, int id);
// Every top-level window, oldest first.
std::vector<WindowHandle> TopLevelWindows();

}  // namespace dz
