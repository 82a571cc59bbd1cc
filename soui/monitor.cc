/*
 * Reports the logical size and scale factor of the default display's primary monitor, falling back
 * to monitor 0, or nothing when there is no display or monitor.
 */
#include "soui/monitor.h"

#include <gdk/gdk.h>

namespace SOUI {

std::optional<MonitorInfo> GetPrimaryMonitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display)
    return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor)
    monitor = gdk_display_get_monitor(display, 0);
  if (!monitor)
    return std::nullopt;
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  return MonitorInfo{{geometry.width, geometry.height},
                     gdk_monitor_get_scale_factor(monitor)};
}

}  // namespace SOUI
