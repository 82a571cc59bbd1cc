// DPI rules of the launcher's and setup's windows, and the DPI handler
// template that a host window mixes in.
//
//   GetScreenScaleClass   200 when the smaller side of the primary
//                         monitor, in device pixels, exceeds 1920; else 100
//   GetWindowDpiScale     100 × the window's DPI / 96 (DPI = 96 × GDK scale)
//   DpiClassOfScale       100 below 150, else 200
//   UpdateDpiFollowFlag   follow := screen class == the window's DPI class
//   ResizeForScale        new layout scale, then the window moved to x, y
//                         and sized W × H (2W × 2H above 100)
//
// A window's SDpiHandler<T>: HandleDpiInit at WM_INITDIALOG (scale := the
// DPI class when the window follows the monitor DPI, else 100; the window
// rectangle scaled around its centre; then OnScaleChanged), and
// WM_DPICHANGED (when following: OnScaleChanged with the DPI class of
// HIWORD(wParam) and the suggested rectangle at lParam).

#ifndef SOUI_DPI_H_
#define SOUI_DPI_H_

#include "soui/host_wnd.h"
#include "soui/swnd_types.h"

namespace SOUI {

int GetScreenScaleClass();
int GetWindowDpiScale(HWND hwnd);
int DpiClassOfScale(int scale);
void UpdateDpiFollowFlag(HWND hwnd);
bool GetDpiFollowFlag();
void ResizeForScale(SHostWnd* wnd,
                    int scale,
                    int x,
                    int y,
                    int width,
                    int height);

template <class T>
class SDpiHandler {
 public:
  virtual ~SDpiHandler() = default;

 protected:
  // Whether the window follows the monitor DPI.
  virtual bool IsFollowDpi() { return GetDpiFollowFlag(); }
  virtual void OnScaleChanged(int scale, const CRect& rect) = 0;

  void HandleDpiInit() {
    T* self = static_cast<T*>(this);
    const int scale =
        IsFollowDpi() ? DpiClassOfScale(GetWindowDpiScale(self)) : 100;
    const CRect old = self->GetWindowRect();
    const CPoint center = old.CenterPoint();
    const int w = old.Width() * scale / 100;
    const int h = old.Height() * scale / 100;
    CRect rect(center.x - w / 2, center.y - h / 2, center.x - w / 2 + w,
               center.y - h / 2 + h);
    OnScaleChanged(scale, rect);
  }

  // The WM_DPICHANGED entry of a message map; true when handled.
  bool ProcessDpiMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg != WM_DPICHANGED)
      return false;
    if (IsFollowDpi() && lp) {
      const int scale =
          DpiClassOfScale(static_cast<int>(HIWORD(wp)) * 100 / 96);
      // The message carries the suggested rectangle's address in `lp`.
      // NOLINTNEXTLINE(performance-no-int-to-ptr)
      OnScaleChanged(scale, *reinterpret_cast<const CRect*>(lp));
    }
    result = 0;
    return true;
  }
};

}  // namespace SOUI

#endif  // SOUI_DPI_H_
