#include "soui/dpi.h"

#include <gdk/gdk.h>

#include <algorithm>

namespace SOUI {

namespace {

// Written by the main window's initialisation, read by every window's DPI
// handler. UI thread only.
bool g_dpi_follow = false;

}  // namespace

int GetScreenScaleClass() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display)
    return 100;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor)
    monitor = gdk_display_get_monitor(display, 0);
  if (!monitor)
    return 100;
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  const int factor = gdk_monitor_get_scale_factor(monitor);
  const int smaller = std::min(geometry.width, geometry.height) * factor;
  return smaller > 1920 ? 200 : 100;
}

int GetWindowDpiScale(HWND hwnd) {
  if (!hwnd)
    return 100;
  return 100 * hwnd->GetDpi() / 96;
}

int DpiClassOfScale(int scale) {
  return scale < 150 ? 100 : 200;
}

void UpdateDpiFollowFlag(HWND hwnd) {
  g_dpi_follow =
      GetScreenScaleClass() == DpiClassOfScale(GetWindowDpiScale(hwnd));
}

bool GetDpiFollowFlag() {
  return g_dpi_follow;
}

void ResizeForScale(SHostWnd* wnd,
                    int scale,
                    int x,
                    int y,
                    int width,
                    int height) {
  if (!wnd || scale == wnd->GetScale())
    return;
  wnd->SetScale(scale);
  const int w = scale <= 100 ? width : width * 2;
  const int h = scale <= 100 ? height : height * 2;
  wnd->SetResizingByProgram(true);
  wnd->SetWindowPos(x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  wnd->SetResizingByProgram(false);
}

}  // namespace SOUI
