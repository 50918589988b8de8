// The program's own alert boxes: an exclamation sign on each side, a centred
// text and one to three buttons labelled from ButtonLabels; the messages
// about a file; centring a window; the two cursors of a conversion.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace dz {

// The state of the box being shown.
struct AlertBoxState {
  const char* text = "";
  int16_t buttons[3] = {0, 0, 0};  // label indices, 0: no such button
  int16_t defaultButton = 1;       // 1, 2 or 3
  int16_t result = 0;
};

// The short box (ALERTBOX4 to ALERTBOX6). Returns the label index of the
// pressed button, or 2 when Escape closed a box that has a "&Cancel" button.
int16_t ShowAlert(WindowHandle owner, const char* text, int16_t button1, int16_t button2,
                  int16_t button3, int16_t defaultButton);
// The tall box (ALERTBOX1 to ALERTBOX3).
int16_t ShowTallAlert(WindowHandle owner, const char* text, int16_t button1, int16_t button2,
                      int16_t button3, int16_t defaultButton);

// The name of the template a box with these buttons uses.
const char* AlertTemplateName(bool tall, int16_t button2, int16_t button3);

bool ALERTBOXMANAGE(AlertBoxState& box, WindowHandle dialog, MessageId message, WParam wParam,
                    LParam lParam);

// "The file" and the file's name, then what is wrong with it (cases 0 to 8);
// returns the box's result, or the case itself for an unknown case.
int16_t FileMessage(WindowHandle owner, const char* path, int16_t messageCase);

void CenterWindow(WindowHandle window);
void ShowArrowCursor();
void ShowWaitCursor();

}  // namespace dz
