// Where a window goes on its monitor's work area.

#ifndef SOUI_WINDOW_PLACEMENT_H_
#define SOUI_WINDOW_PLACEMENT_H_

#include "soui/swnd_types.h"

namespace SOUI {

// The top-left corner for `window` (in the same pixels as `work`) that
// keeps it on the work area: a window that fits is moved inside it; one
// wider than the area keeps its right edge at the area's right, where the
// title-bar buttons are; one taller than the area keeps its top at the
// area's top, with the title bar. An empty area leaves the window where it
// is.
CPoint KeepOnWorkArea(const CRect& window, const CRect& work);

}  // namespace SOUI

#endif  // SOUI_WINDOW_PLACEMENT_H_
