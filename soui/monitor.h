// The monitor that windows open on before they have a place of their own:
// the display's primary monitor, or its first when none is primary.

#ifndef SOUI_MONITOR_H_
#define SOUI_MONITOR_H_

#include <optional>

#include "soui/swnd_types.h"

namespace SOUI {

struct MonitorInfo {
  // In logical pixels.
  CSize size;
  // The GDK scale factor: device pixels per logical pixel.
  int scale_factor = 1;
};

// The primary monitor of GDK's default display; nullopt without a display
// or a monitor (offscreen windows, for one).
std::optional<MonitorInfo> GetPrimaryMonitor();

}  // namespace SOUI

#endif  // SOUI_MONITOR_H_
