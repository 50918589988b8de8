// The program's own alert boxes, the messages about a file, CenterWindow and
// the cursors.
#include "shell/alert_box.h"

#include "resources/templates.h"
#include "shell/shell_texts.h"

namespace dz {
namespace {

int16_t RunAlert(WindowHandle owner, bool tall, const char* text, int16_t button1, int16_t button2,
                 int16_t button3, int16_t defaultButton) {
  AlertBoxState box;
  box.text = text;
  box.buttons[0] = button1;
  box.buttons[1] = button2;
  box.buttons[2] = button3;
  box.defaultButton = defaultButton;
  DialogBox(AlertTemplateName(tall, button2, button3), owner,
            [&box](WindowHandle d, MessageId m, WParam w, LParam l) {
              return ALERTBOXMANAGE(box, d, m, w, l);
            });
  return box.result;
}

const char* Label(int16_t index) {
  return (index > 0 && index < kButtonLabelCount) ? ButtonLabels[index] : "";
}

}  // namespace

const char* AlertTemplateName(bool tall, int16_t button2, int16_t button3) {
  if (button3 != 0) return tall ? "ALERTBOX3" : "ALERTBOX6";
  if (button2 != 0) return tall ? "ALERTBOX2" : "ALERTBOX5";
  return tall ? "ALERTBOX1" : "ALERTBOX4";
}

int16_t ShowAlert(WindowHandle owner, const char* text, int16_t button1, int16_t button2,
                  int16_t button3, int16_t defaultButton) {
  return RunAlert(owner, false, text, button1, button2, button3, defaultButton);
}

int16_t ShowTallAlert(WindowHandle owner, const char* text, int16_t button1, int16_t button2,
                      int16_t button3, int16_t defaultButton) {
  return RunAlert(owner, true, text, button1, button2, button3, defaultButton);
}

bool ALERTBOXMANAGE(AlertBoxState& box, WindowHandle dialog, MessageId message, WParam wParam,
                    LParam /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG: {
      CenterWindow(dialog);
      SetDlgItemText(dialog, kIdAlertButton1, Label(box.buttons[0]));
      if (box.buttons[1] != 0) SetDlgItemText(dialog, kIdAlertButton2, Label(box.buttons[1]));
      if (box.buttons[2] != 0) SetDlgItemText(dialog, kIdAlertButton3, Label(box.buttons[2]));
      SetDlgItemText(dialog, kIdAlertText, box.text);
      const int d = box.defaultButton;
      if (d == 1 || (d == 2 && box.buttons[1] != 0) || (d == 3 && box.buttons[2] != 0)) {
        const int id = kIdAlertButton1 + d - 1;
        SendMessage(dialog, DM_SETDEFID, static_cast<WParam>(id), 0);
        SetFocus(GetDlgItem(dialog, id));
        return false;  // the focus is set
      }
      return true;
    }
    case WM_COMMAND: {
      const int id = static_cast<int>(wParam & 0xFFFF);
      if (id >= kIdAlertButton1 && id <= kIdAlertButton3) {
        box.result = box.buttons[id - kIdAlertButton1];
        EndDialog(dialog, box.result);
        return true;
      }
      if (id == IDCANCEL) {
        for (int16_t b : box.buttons)
          if (b == kLabelCancel) {
            box.result = kLabelCancel;
            EndDialog(dialog, box.result);
            return true;
          }
        return true;  // ignored: only a button leaves this box
      }
      return false;
    }
    default:
      return false;
  }
}

int16_t FileMessage(WindowHandle owner, const char* path, int16_t messageCase) {
  const FileMessageLayout m = BuildFileMessage(path, messageCase);
  if (!m.valid) return messageCase;
  return m.tall
             ? ShowTallAlert(owner, m.text.c_str(), m.button1, m.button2, m.button3,
                             m.defaultButton)
             : ShowAlert(owner, m.text.c_str(), m.button1, m.button2, m.button3, m.defaultButton);
}

void CenterWindow(WindowHandle window) {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  Rect r;
  if (!GetWindowRect(window, &r)) return;
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  MoveWindow(window, (screenWidth - width) / 2, (screenHeight - height) / 2, width, height, true);
}

void ShowArrowCursor() {
  SetCursor(LoadCursor(IDC_ARROW));
}
void ShowWaitCursor() {
  SetCursor(LoadCursor(IDC_WAIT));
}

}  // namespace dz
