// platform_demo: a window with a menu that opens a dialog with every control
// kind of the window layer. For trying the layer by hand.
//
//   platform_demo [--dialog] [--png FILE]
//
// --dialog opens the dialog at once and ends the program with it; --png
// saves the dialog's picture when OK is pressed. On exit the program prints
// the name field and the events the dialog saw.
#include <cstdio>
#include <cstring>

#include "tools/platform_demo/demo_dialog.h"

namespace {

dz::DemoLog gLog;  // the demo's whole state

dz::LResult DemoWindowProc(dz::WindowHandle window, dz::MessageId message, dz::WParam wParam,
                           dz::LParam lParam) {
  switch (message) {
    case dz::WM_PAINT: {
      dz::PaintStruct ps;
      dz::DeviceContext dc = dz::BeginPaint(window, &ps);
      dz::Rect r;
      dz::GetClientRect(window, &r);
      dz::FillRect(dc, r, dz::GetStockObject(dz::LTGRAY_BRUSH));
      dz::SetBkMode(dc, dz::TRANSPARENT);
      const char* text = "Press F2 or use the File menu to open the demo dialog.";
      dz::TextOut(dc, 16, 16, text, -1);
      dz::EndPaint(window, &ps);
      return 0;
    }
    case dz::WM_COMMAND:
      if (wParam == 100) dz::RunDemoDialog(window, &gLog);
      if (wParam == 103) dz::DestroyWindow(window);
      return 0;
    case dz::WM_DESTROY:
      dz::PostQuitMessage(0);
      return 0;
    default:
      return dz::DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool dialogOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dialog") == 0)
      dialogOnly = true;
    else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
      gLog.pngPath = argv[++i];
  }
  if (!dz::InitPlatform(dz::Backend::X11)) {
    std::fprintf(stderr, "platform_demo: cannot open the X display\n");
    return 1;
  }
  dz::RegisterResources(dz::DemoResources());
  int result = 0;
  if (dialogOnly) {
    result = dz::RunDemoDialog(dz::kNoWindow, &gLog);
  } else {
    dz::WindowClass wc;
    wc.className = "DemoWClass";
    wc.proc = DemoWindowProc;
    wc.menuName = "DemoMenu";
    dz::RegisterClass(wc);
    dz::WindowHandle main =
        dz::CreateWindow("DemoWClass", "Window layer demo · ®", dz::WS_OVERLAPPEDWINDOW,
                         dz::CW_USEDEFAULT, 0, 640, 400, dz::kNoWindow);
    dz::ShowWindow(main, dz::SW_SHOW);
    dz::UpdateWindow(main);
    dz::AccelHandle accel = dz::LoadAccelerators("DemoMenu");
    dz::Message m;
    while (dz::GetMessage(&m, dz::kNoWindow, 0, 0)) {
      if (dz::TranslateAccelerator(main, accel, &m)) continue;
      dz::TranslateMessage(&m);
      dz::DispatchMessage(&m);
    }
  }
  std::printf("result %d\nname %s\n", result, gLog.nameAtEnd.c_str());
  for (const auto& e : gLog.events) std::printf("event %s\n", e.c_str());
  dz::ShutdownPlatform();
  return 0;
}
