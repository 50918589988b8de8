// Modal dialogs from templates: building the dialog and its controls in
// dialog units, the modal loop, the default button, and the dialog keyboard
// (Tab order, Enter, Escape, arrows within a group, '&' mnemonics).
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/internal.h"

namespace dz {
namespace {

const char* ClassFor(ControlKind kind) {
  switch (kind) {
    case ControlKind::Static:
      return "STATIC";
    case ControlKind::Icon:
      return "#icon";
    case ControlKind::PushButton:
      return "BUTTON";
    case ControlKind::RadioButton:
      return "#radio";
    case ControlKind::GroupBox:
      return "#groupbox";
    case ControlKind::Edit:
      return "EDIT";
    case ControlKind::ListBox:
      return "LISTBOX";
  }
  return "STATIC";
}

int UnitsToX(int units) {
  return units * Sys().charWidth / 4;
}
int UnitsToY(int units) {
  return units * Sys().charHeight / 8;
}

bool IsInside(WindowHandle window, WindowHandle dialog) {
  WindowObject* w = Find(window);
  while (w) {
    if (w->handle == dialog) return true;
    if (!w->child) return false;
    w = Find(w->parent);
  }
  return false;
}

bool TakesFocus(const WindowObject& c) {
  return c.visible && c.enabled &&
         (c.kind == ClassKind::Button || c.kind == ClassKind::Radio || c.kind == ClassKind::Edit ||
          c.kind == ClassKind::ListBox);
}

WindowObject* FocusedControl(WindowObject& dialog) {
  WindowHandle f = Sys().focus;
  for (WindowHandle c : dialog.children)
    if (c == f) return Find(c);
  return nullptr;
}

// The control that Tab moves to. A group of radio buttons is one stop: its
// checked button.
WindowObject* NextTabStop(WindowObject& dialog, WindowObject* from, bool backwards) {
  auto& kids = dialog.children;
  int n = static_cast<int>(kids.size());
  if (n == 0) return nullptr;
  int start = -1;
  if (from)
    start = static_cast<int>(std::find(kids.begin(), kids.end(), from->handle) - kids.begin());
  for (int step = 1; step <= n; ++step) {
    int i = backwards ? ((start < 0 ? n : start) - step + 2 * n) % n : (start + step) % n;
    WindowObject* c = Find(kids[static_cast<std::size_t>(i)]);
    if (!c || !TakesFocus(*c) || !(c->style & WS_TABSTOP)) continue;
    if (c->kind == ClassKind::Radio && !c->checked) {
      // Prefer the checked button of the group when there is one.
      bool anyChecked = false;
      for (WindowHandle h : kids)
        if (WindowObject* r = Find(h); r && r->kind == ClassKind::Radio && r->checked)
          anyChecked = true;
      if (anyChecked) continue;
    }
    return c;
  }
  return nullptr;
}

void FocusControl(WindowObject& c) {
  SetFocus(c.handle);
  if (c.kind == ClassKind::Edit) SendMessage(c.handle, EM_SETSEL, 0, MakeLong(0, 0x7FFF));
}

void SendCommand(WindowObject& dialog, int id, std::uint16_t code) {
  WindowHandle control = GetDlgItem(dialog.handle, id);
  SendMessage(dialog.handle, WM_COMMAND, static_cast<WParam>(id),
              MakeLong(static_cast<std::uint16_t>(control), code));
}

bool DoMnemonic(WindowObject& dialog, char letter) {
  letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  auto& kids = dialog.children;
  for (std::size_t i = 0; i < kids.size(); ++i) {
    WindowObject* c = Find(kids[i]);
    if (!c || !c->visible || !c->enabled || c->kind == ClassKind::Edit ||
        c->kind == ClassKind::ListBox || c->kind == ClassKind::Icon)
      continue;
    if (c->kind == ClassKind::Static && (c->style & SS_NOPREFIX)) continue;
    char m = 0;
    StripMnemonic(c->text, &m, nullptr);
    if (m != letter) continue;
    if (c->kind == ClassKind::Button) {
      SendMessage(c->handle, BM_CLICK, 0, 0);
    } else if (c->kind == ClassKind::Radio) {
      SetFocus(c->handle);
      SendMessage(c->handle, BM_CLICK, 0, 0);
    } else {
      // A label moves the focus to the next control that takes it.
      for (std::size_t j = i + 1; j < kids.size(); ++j)
        if (WindowObject* next = Find(kids[j]); next && TakesFocus(*next)) {
          FocusControl(*next);
          break;
        }
    }
    return true;
  }
  return false;
}

}  // namespace

LResult DialogDefaultProc(WindowObject& w, MessageId message, WParam wParam, LParam lParam) {
  WindowHandle handle = w.handle;
  if (message == DM_SETDEFID) {
    int old = w.defaultId;
    if (WindowObject* b = Find(GetDlgItem(handle, old)); b && b->kind == ClassKind::Button)
      SendMessage(b->handle, BM_SETSTYLE, BS_PUSHBUTTON, 1);
    w.defaultId = static_cast<int>(wParam);
    if (WindowObject* b = Find(GetDlgItem(handle, w.defaultId)); b && b->kind == ClassKind::Button)
      SendMessage(b->handle, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
    return 1;
  }
  if (message == DM_GETDEFID)
    return w.defaultId ? MakeLong(static_cast<std::uint16_t>(w.defaultId), DC_HASDEFID) : 0;
  DialogProc proc = w.dialogProc;  // the procedure may end and destroy the dialog
  bool handled = proc && proc(handle, message, wParam, lParam);
  if (message == WM_INITDIALOG) return handled ? 1 : 0;
  if (handled) return 1;
  WindowObject* again = Find(handle);
  if (!again) return 0;
  switch (message) {
    case WM_ERASEBKGND: {
      Rect r;
      GetClientRect(handle, &r);
      FillRect(static_cast<DeviceContext>(wParam), r, GetStockObject(LTGRAY_BRUSH));
      return 1;
    }
    case WM_CLOSE:
      PostMessage(handle, WM_COMMAND, IDCANCEL, 0);
      return 0;
    case WM_COMMAND:
      return 0;
    default:
      return DefWindowProc(handle, message, wParam, lParam);
  }
}

bool DialogKeyboard(WindowObject& dialog, const Message& m) {
  if (!IsInside(m.window, dialog.handle)) return false;
  WindowObject* focus = FocusedControl(dialog);
  bool alt = ((m.lParam >> 16) & kModAlt) != 0;
  bool shift = ((m.lParam >> 16) & kModShift) != 0;
  switch (m.message) {
    case WM_KEYDOWN:
      switch (m.wParam) {
        case VK_TAB: {
          if (WindowObject* next = NextTabStop(dialog, focus, shift)) FocusControl(*next);
          return true;
        }
        case VK_RETURN:
          if (focus && focus->kind == ClassKind::Button) {
            SendMessage(focus->handle, BM_CLICK, 0, 0);
          } else {
            SendCommand(dialog, dialog.defaultId ? dialog.defaultId : IDOK, BN_CLICKED);
          }
          return true;
        case VK_ESCAPE:
          SendCommand(dialog, IDCANCEL, BN_CLICKED);
          return true;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (!focus || focus->kind == ClassKind::Edit || focus->kind == ClassKind::ListBox)
            return false;
          bool back = m.wParam == VK_LEFT || m.wParam == VK_UP;
          // Arrows move within the group of the focused control.
          auto& kids = dialog.children;
          auto self = std::find(kids.begin(), kids.end(), focus->handle) - kids.begin();
          int n = static_cast<int>(kids.size());
          int groupStart = static_cast<int>(self), groupEnd = static_cast<int>(self);
          while (groupStart > 0 &&
                 !(Find(kids[static_cast<std::size_t>(groupStart)])->style & WS_GROUP))
            --groupStart;
          while (groupEnd + 1 < n &&
                 !(Find(kids[static_cast<std::size_t>(groupEnd + 1)])->style & WS_GROUP))
            ++groupEnd;
          int span = groupEnd - groupStart + 1;
          for (int step = 1; step < span; ++step) {
            int i = groupStart +
                    ((static_cast<int>(self) - groupStart + (back ? -step : step)) % span + span) %
                        span;
            WindowObject* c = Find(kids[static_cast<std::size_t>(i)]);
            if (!c || !TakesFocus(*c) || c->kind == ClassKind::Edit ||
                c->kind == ClassKind::ListBox)
              continue;
            SetFocus(c->handle);
            if (c->kind == ClassKind::Radio) SendMessage(c->handle, BM_CLICK, 0, 0);
            break;
          }
          return true;
        }
        default:
          return false;
      }
    case WM_CHAR:
      if (alt) return false;
      if (focus && (focus->kind == ClassKind::Edit || focus->kind == ClassKind::ListBox))
        return false;
      if (std::isalnum(static_cast<unsigned char>(m.wParam)))
        return DoMnemonic(dialog, static_cast<char>(m.wParam));
      return false;
    case WM_SYSKEYDOWN: {
      // Alt+letter presses the control with that mnemonic.
      auto c = static_cast<char>(m.lParam & 0xFF);
      if (c && std::isalnum(static_cast<unsigned char>(c))) {
        if (!DoMnemonic(dialog, c)) MessageBeep(0);
        return true;
      }
      return m.wParam != VK_F4;
    }
    case WM_SYSCHAR:
      return true;
    default:
      return false;
  }
}

namespace {

// Makes the dialog and its controls, hidden; firstStop is the first control
// that takes the focus by Tab.
WindowHandle BuildDialog(const DialogTemplate& t, WindowHandle owner, DialogProc proc,
                         WindowHandle* firstStopOut) {
  ScreenPoint origin{0, 0};
  if (Find(owner)) origin = ClientToScreen(owner, ScreenPoint{0, 0});
  int width = UnitsToX(t.cx), height = UnitsToY(t.cy);
  WindowHandle dialog =
      CreateWindow("#dialog", t.caption, t.style & ~WS_VISIBLE, origin.x + UnitsToX(t.x),
                   origin.y + UnitsToY(t.y), width, height, Find(owner) ? owner : kNoWindow);
  WindowObject* d = Find(dialog);
  if (!d) return kNoWindow;
  d->dialogProc = std::move(proc);
  WindowHandle firstStop = kNoWindow;
  for (const ControlTemplate& c : t.controls) {
    std::uint32_t style = c.style | WS_CHILD | WS_VISIBLE;
    WindowHandle h = CreateWindow(ClassFor(c.kind), c.text, style, UnitsToX(c.x), UnitsToY(c.y),
                                  UnitsToX(c.cx), UnitsToY(c.cy), dialog);
    WindowObject* cw = Find(h);
    if (!cw) continue;
    cw->id = c.id;
    if (c.kind == ControlKind::Edit) {
      cw->editText = cw->text;
      cw->text.clear();
    }
    if (c.kind == ControlKind::Icon) cw->text = c.text ? c.text : "";
    if (c.kind == ControlKind::PushButton && (c.style & BS_DEFPUSHBUTTON)) {
      cw->isDefault = true;
      d->defaultId = c.id;
    }
    if (firstStop == kNoWindow && (style & WS_TABSTOP) && TakesFocus(*cw)) firstStop = h;
  }
  *firstStopOut = firstStop;
  if (WindowObject* built = Find(dialog)) FitCaption(*built);
  return dialog;
}

const DialogTemplate* FindTemplate(const char* templateName) {
  if (!templateName) return nullptr;
  for (const auto& table : Sys().resources)
    for (const auto& d : table.dialogs)
      if (std::strcmp(d.name, templateName) == 0) return &d;
  return nullptr;
}

}  // namespace

int DialogBoxIndirect(const DialogTemplate& t, WindowHandle owner, DialogProc proc) {
  System& s = Sys();
  if (s.modalDepth >= kMaxModalDepth || s.stopped) return -1;
  WindowHandle firstStop = kNoWindow;
  WindowHandle dialog = BuildDialog(t, owner, std::move(proc), &firstStop);
  WindowObject* d = Find(dialog);
  if (!d) return -1;
  WindowHandle previousFocus = s.focus;
  bool ownerWasEnabled = false;
  if (WindowObject* o = Find(owner)) {
    ownerWasEnabled = o->enabled;
    o->enabled = false;
  }
  s.modalStack.push_back(dialog);
  ++s.modalDepth;
  if (DialogDefaultProc(*d, WM_INITDIALOG, firstStop, 0) && Find(firstStop)) {
    if (WindowObject* f = Find(firstStop)) FocusControl(*f);
  }
  if (WindowObject* again = Find(dialog); again && !again->ended) {
    ShowWindow(dialog, SW_SHOW);
    s.active = dialog;
    if (s.focus == kNoWindow || !IsInside(s.focus, dialog))
      if (WindowObject* f = Find(firstStop)) FocusControl(*f);
  }
  Message m;
  while (WindowObject* cur = Find(dialog)) {
    if (cur->ended) break;
    if (!GetMessage(&m, kNoWindow, 0, 0)) {
      if (!s.stopped) PostQuitMessage(static_cast<int>(m.wParam));
      cur = Find(dialog);
      if (cur && !cur->ended) {
        cur->ended = true;
        cur->result = -1;
      }
      break;
    }
    if (WindowObject* live = Find(dialog); live && DialogKeyboard(*live, m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  int result = -1;
  if (WindowObject* cur = Find(dialog)) result = cur->result;
  s.modalStack.erase(std::remove(s.modalStack.begin(), s.modalStack.end(), dialog),
                     s.modalStack.end());
  --s.modalDepth;
  if (WindowObject* o = Find(owner)) o->enabled = ownerWasEnabled;
  bool focusInside = s.focus != kNoWindow && IsInside(s.focus, dialog);
  DestroyWindow(dialog);
  if (focusInside || s.focus == kNoWindow) {
    if (Find(previousFocus))
      SetFocus(previousFocus);
    else if (Find(owner))
      SetFocus(owner);
  }
  if (WindowObject* o = Find(owner)) s.active = TopLevelOf(o->handle)->handle;
  return result;
}

int DialogBox(const char* templateName, WindowHandle owner, DialogProc proc) {
  const DialogTemplate* t = FindTemplate(templateName);
  return t ? DialogBoxIndirect(*t, owner, std::move(proc)) : -1;
}

WindowHandle CreateDialog(const char* templateName, WindowHandle owner, DialogProc proc) {
  const DialogTemplate* t = FindTemplate(templateName);
  if (!t || Sys().stopped) return kNoWindow;
  WindowHandle firstStop = kNoWindow;
  WindowHandle dialog = BuildDialog(*t, owner, std::move(proc), &firstStop);
  WindowObject* d = Find(dialog);
  if (!d) return kNoWindow;
  if (DialogDefaultProc(*d, WM_INITDIALOG, firstStop, 0))
    if (WindowObject* f = Find(firstStop)) FocusControl(*f);
  if (!Find(dialog)) return kNoWindow;
  ShowWindow(dialog, SW_SHOW);
  return dialog;
}

bool IsDialogMessage(WindowHandle dialog, Message* message) {
  WindowObject* d = Find(dialog);
  if (!d || d->kind != ClassKind::Dialog || !message) return false;
  return DialogKeyboard(*d, *message);
}

bool EndDialog(WindowHandle dialog, int result) {
  WindowObject* d = Find(dialog);
  if (!d || d->kind != ClassKind::Dialog) return false;
  d->ended = true;
  d->result = result;
  ShowWindow(dialog, SW_HIDE);
  return true;
}

WindowHandle GetDlgItem(WindowHandle dialog, int id) {
  WindowObject* d = Find(dialog);
  if (!d) return kNoWindow;
  for (WindowHandle c : d->children)
    if (WindowObject* w = Find(c); w && w->id == id) return c;
  return kNoWindow;
}

void SetDlgItemText(WindowHandle dialog, int id, const char* text) {
  SetWindowText(GetDlgItem(dialog, id), text);
}

int GetDlgItemText(WindowHandle dialog, int id, char* buffer, int size) {
  return GetWindowText(GetDlgItem(dialog, id), buffer, size);
}

LResult SendDlgItemMessage(WindowHandle dialog, int id, MessageId message, WParam wParam,
                           LParam lParam) {
  return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}

bool CheckRadioButton(WindowHandle dialog, int first, int last, int check) {
  if (!Find(dialog)) return false;
  for (int id = first; id <= last; ++id)
    if (WindowHandle h = GetDlgItem(dialog, id)) SendMessage(h, BM_SETCHECK, id == check, 0);
  return true;
}

bool CheckDlgButton(WindowHandle dialog, int id, bool check) {
  WindowHandle h = GetDlgItem(dialog, id);
  if (!h) return false;
  SendMessage(h, BM_SETCHECK, check, 0);
  return true;
}

bool IsDlgButtonChecked(WindowHandle dialog, int id) {
  return SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0) != 0;
}

bool MapDialogRect(WindowHandle dialog, Rect* rect) {
  if (!Find(dialog)) return false;
  *rect = Rect{UnitsToX(rect->left), UnitsToY(rect->top), UnitsToX(rect->right),
               UnitsToY(rect->bottom)};
  return true;
}

// ---------------------------------------------------------------------------
// Queries for tests

std::vector<std::string> ListBoxItems(WindowHandle dialog, int id) {
  WindowObject* w = Find(GetDlgItem(dialog, id));
  return w ? w->items : std::vector<std::string>{};
}

int ListBoxSelection(WindowHandle dialog, int id) {
  WindowObject* w = Find(GetDlgItem(dialog, id));
  return w ? w->selected : -1;
}

std::string DlgItemText(WindowHandle dialog, int id) {
  return GetWindowTextString(GetDlgItem(dialog, id));
}

int DefaultButtonId(WindowHandle dialog) {
  WindowObject* d = Find(dialog);
  if (!d) return 0;
  for (WindowHandle c : d->children)
    if (WindowObject* w = Find(c); w && w->kind == ClassKind::Button && w->isDefault) return w->id;
  return 0;
}

Rect ControlScreenRect(WindowHandle dialog, int id) {
  Rect r;
  if (!GetWindowRect(GetDlgItem(dialog, id), &r)) return Rect{};
  return r;
}

}  // namespace dz
