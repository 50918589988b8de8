// The headless backend: a fixed screen, a clock that moves only when the
// script says so, and scripted input that enters through the same path as
// real keyboard and mouse input.
#include <cctype>
#include <deque>
#include <functional>

#include "platform/internal.h"

namespace dz {
namespace {

class HeadlessBackend;
HeadlessBackend* gHeadless = nullptr;

class HeadlessBackend final : public NativeBackend {
 public:
  explicit HeadlessBackend(const PlatformOptions& options)
      : screen_{options.screenWidth, options.screenHeight} {
    gHeadless = this;
  }
  ~HeadlessBackend() override { gHeadless = nullptr; }

  Size ScreenSize() override { return screen_; }
  void CreateNative(WindowHandle) override {}
  void DestroyNative(WindowHandle) override {}
  void ShowNative(WindowHandle, bool) override {}
  void MoveNative(WindowHandle) override {}
  void SetTitle(WindowHandle) override {}
  void Present(WindowHandle, const Rect& r) override {
    ++presents_;
    presentedPixels_ +=
        static_cast<std::size_t>(r.right - r.left) * static_cast<std::size_t>(r.bottom - r.top);
  }
  void SetCursorShape(CursorHandle) override {}
  void Beep() override {}
  void Poll() override {}
  bool Wait(int) override {
    if (steps_.empty()) return false;
    std::function<void()> step = std::move(steps_.front());
    steps_.pop_front();
    step();
    return true;
  }
  void PollWhileBusy() override {
    if (busySteps_.empty()) return;
    std::function<void()> step = std::move(busySteps_.front());
    busySteps_.pop_front();
    immediate_ = true;
    step();
    immediate_ = false;
  }
  std::string PastedText(WindowHandle) override { return clipboard_; }
  std::uint64_t NativeId(WindowHandle window) override { return window; }
  bool ActivateOther(std::uint64_t, const std::vector<std::string>&) override { return false; }
  std::uint32_t Now() override {
    std::uint32_t t = now_;
    now_ += msPerRead_;
    return t;
  }

  std::deque<std::function<void()>> steps_;
  std::deque<std::function<void()>> busySteps_;
  bool immediate_ = false;  // a busy step runs: its input enters at once
  std::uint32_t now_ = 0;
  std::uint32_t msPerRead_ = 0;
  std::string clipboard_;
  std::size_t presents_ = 0;
  std::size_t presentedPixels_ = 0;

 private:
  Size screen_;
};

HeadlessBackend& H() {
  DZ_PLATFORM_ASSERT(gHeadless != nullptr && Sys().backend == Backend::Headless);
  return *gHeadless;
}

void Push(std::function<void()> step) {
  if (H().immediate_) {
    step();
    return;
  }
  H().steps_.push_back(std::move(step));
  Sys().stopped = false;  // more script: loops may wait again
}

// The window scripted mouse input aims at: the newest visible dialog or
// window that takes input.
WindowHandle Target() {
  System& s = Sys();
  if (!s.modalStack.empty()) return s.modalStack.back();
  if (Find(s.active)) return s.active;
  for (auto it = s.topOrder.rbegin(); it != s.topOrder.rend(); ++it)
    if (WindowObject* w = Find(*it); w && w->visible && w->kind != ClassKind::MenuPopup) return *it;
  return kNoWindow;
}

void ClickScreen(int x, int y, int times) {
  for (int i = 0; i < times; ++i) {
    InputMouse(x, y, WM_LBUTTONDOWN);
    InputMouse(x, y, WM_LBUTTONUP);
  }
}

void ClickClient(int x, int y, int times) {
  WindowHandle t = Target();
  if (!t) return;
  ScreenPoint p = ClientToScreen(t, ScreenPoint{x, y});
  ClickScreen(p.x, p.y, times);
}

void ClickControl(int id, int times) {
  WindowHandle t = Target();
  Rect r = ControlScreenRect(t, id);
  if (r.right <= r.left) return;
  ClickScreen((r.left + r.right) / 2, (r.top + r.bottom) / 2, times);
}

void ClickRow(int id, int index, int times) {
  WindowHandle t = Target();
  WindowHandle list = GetDlgItem(t, id);
  Rect r = ControlScreenRect(t, id);
  if (!list || r.right <= r.left) return;
  auto top = static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
  int row = Sys().charHeight;
  ClickScreen(r.left + 8, r.top + 1 + (index - top) * row + row / 2, times);
}

char KeyCharacter(VirtualKey key, std::uint8_t modifiers) {
  // With Ctrl a letter gives its control character, as a keyboard does.
  if (key >= 'A' && key <= 'Z' && (modifiers & kModControl))
    return static_cast<char>(key - 'A' + 1);
  if (key >= 'A' && key <= 'Z')
    return static_cast<char>((modifiers & kModShift) ? key : std::tolower(key));
  if (key >= '0' && key <= '9') return static_cast<char>(key);
  if (key == VK_SPACE) return ' ';
  return 0;
}

}  // namespace

std::unique_ptr<NativeBackend> MakeHeadlessBackend(const PlatformOptions& options) {
  return std::make_unique<HeadlessBackend>(options);
}

void HeadlessKey(VirtualKey key, std::uint8_t modifiers) {
  Push([key, modifiers] {
    InputKey(key, modifiers, true, KeyCharacter(key, modifiers));
    InputKey(key, modifiers, false, 0);
  });
}

void HeadlessType(std::string_view text) {
  for (char c : text) {
    Push([c] {
      auto u = static_cast<unsigned char>(c);
      std::uint8_t mods = std::isupper(u) ? kModShift : 0;
      auto key =
          static_cast<VirtualKey>(std::isalnum(u) ? std::toupper(u) : (c == ' ' ? VK_SPACE : 0));
      InputKey(key, mods, true, c);
      InputKey(key, mods, false, 0);
    });
  }
}

void HeadlessClick(int x, int y) {
  Push([x, y] { ClickClient(x, y, 1); });
}
void HeadlessDoubleClick(int x, int y) {
  Push([x, y] { ClickClient(x, y, 2); });
}
void HeadlessClickUnits(int x, int y) {
  Push([x, y] {
    Size base = GetDialogBaseUnits();
    ClickClient(x * base.cx / 4, y * base.cy / 8, 1);
  });
}
void HeadlessClickItem(int id) {
  Push([id] { ClickControl(id, 1); });
}
void HeadlessDoubleClickItem(int id) {
  Push([id] { ClickControl(id, 2); });
}
void HeadlessClickListItem(int id, int index) {
  Push([id, index] { ClickRow(id, index, 1); });
}
void HeadlessDoubleClickListItem(int id, int index) {
  Push([id, index] { ClickRow(id, index, 2); });
}
void HeadlessTick(unsigned ms) {
  Push([ms] { H().now_ += ms; });
}
void HeadlessCall(std::function<void()> step) {
  Push(std::move(step));
}

void HeadlessAdvanceClock(unsigned ms) {
  H().now_ += ms;
}

void HeadlessSetClockSpeed(unsigned msPerRead) {
  H().msPerRead_ = msPerRead;
}

void HeadlessSetClipboard(std::string_view text) {
  H().clipboard_ = std::string(text);
}

void HeadlessWhileBusy(std::function<void()> step) {
  H().busySteps_.push_back(std::move(step));
}

void HeadlessRunUntilIdle() {
  Message m;
  for (;;) {
    while (PeekMessage(&m, kNoWindow, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(m.wParam));
        return;
      }
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    if (H().steps_.empty()) return;
    H().Wait(0);
  }
}

std::size_t HeadlessPendingSteps() {
  return H().steps_.size();
}
HeadlessPresented HeadlessPresentedSoFar() {
  return HeadlessPresented{H().presents_, H().presentedPixels_};
}
int HeadlessBeepCount() {
  return Sys().beeps;
}
CursorHandle HeadlessCurrentCursor() {
  return Sys().cursor;
}
void HeadlessSetOtherInstance(bool running) {
  Sys().otherInstance = running;
}
std::vector<std::string> HeadlessActivatedWith() {
  return Sys().activatedWith;
}
void HeadlessOpenRequest(std::vector<std::string> paths) {
  Push([paths] { InputOpenRequest(paths); });
}

}  // namespace dz
