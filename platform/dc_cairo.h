// Drawing with cairo on a window's device context, for pictures that the
// layer's own drawing calls cannot make (a converted drawing). Apart from
// window.h, so that only the code that draws with cairo sees cairo.
#pragma once

#include <cairo.h>

#include "platform/window.h"

namespace dz {

// The cairo context behind a window's device context: its user space is the
// window's client pixels, and it is clipped to what the context may draw on
// (a paint context: the update rectangle). It lives until the device
// context is released; leave its state as it was found (cairo_save and
// cairo_restore). The whole of the context's clip counts as drawn, so it
// reaches the screen. nullptr for a memory context or an unknown one.
cairo_t* GetDCCairo(DeviceContext dc);

}  // namespace dz
