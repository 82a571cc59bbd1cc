/*
 * Computes scale classes from the primary monitor and a window's DPI, and keeps the shared follow
 * flag that the DPI handlers read. ResizeForScale applies a new scale and a program-driven move.
 */
#include "soui/dpi.h"

#include <algorithm>
#include <optional>

#include "soui/monitor.h"

namespace SOUI {

namespace {

// Written by the main window's initialisation, read by every window's DPI
// handler. UI thread only.
bool g_dpi_follow = false;

}  // namespace

int GetScreenScaleClass() {
  const std::optional<MonitorInfo> monitor = GetPrimaryMonitor();
  if (!monitor)
    return 100;
  // For example, 2560×1440 at factor 2 gives 2880, class 200.
  const int smaller =
      std::min(monitor->size.cx, monitor->size.cy) * monitor->scale_factor;
  return smaller > 1920 ? 200 : 100;
}

int GetWindowDpiScale(HWND hwnd) {
  if (!hwnd)
    return 100;
  // For example, 144 DPI gives 150.
  return 100 * hwnd->GetDpi() / 96;
}

int DpiClassOfScale(int scale) {
  // 125 maps to 100; 150 maps to 200.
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
  // An unchanged scale leaves the size alone.
  if (!wnd || scale == wnd->GetScale())
    return;
  wnd->SetScale(scale);
  const int w = scale <= 100 ? width : width * 2;
  const int h = scale <= 100 ? height : height * 2;
  // The flag is raised only around this move, so the host can tell it from a user resize.
  wnd->SetResizingByProgram(true);
  wnd->SetWindowPos(x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  wnd->SetResizingByProgram(false);
}

}  // namespace SOUI
