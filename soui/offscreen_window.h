// SOffscreenWindow: a native window without a display. It paints into its
// own image surface (ARGB32, premultiplied, one pixel per device pixel)
// when the loop is idle after an invalidation of the shown window, or at
// once on PaintNow; its input comes from its caller as window messages.
// Neither GTK nor a display is needed: the layout's text still renders
// through pango with the fonts of fontconfig.
//
// The screen it stands on is 1920 × 1080 at scale factor 1 and keeps the
// alpha of translucent windows (as a composited screen does), and one
// clipboard that its windows share. Geometry is
// kept, not shown: moving, raising, iconifying and dragging change nothing
// that can be seen.
//
// UI thread only.

#ifndef SOUI_OFFSCREEN_WINDOW_H_
#define SOUI_OFFSCREEN_WINDOW_H_

#include <cstdint>
#include <string>

#include "soui/native_window.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_region cairo_region_t;

namespace SOUI {

class SOffscreenWindow : public INativeWindow {
 public:
  // `delegate` outlives the window.
  SOffscreenWindow(INativeWindowDelegate* delegate,
                   const NativeWindowParams& params);
  SOffscreenWindow(const SOffscreenWindow&) = delete;
  SOffscreenWindow& operator=(const SOffscreenWindow&) = delete;
  ~SOffscreenWindow() override;

  // The painted pixels; owned by the window, replaced when its size
  // changes.
  cairo_surface_t* surface() const { return surface_; }
  // The ARGB of the painted pixel at x, y (0 outside the window).
  uint32_t PixelAt(int x, int y) const;
  // The bounds of what waits to be painted; empty for nothing.
  CRect GetPendingPaint() const;
  // Paints what waits to be painted now, also in a hidden window.
  void PaintNow();
  // The pointer's shape over the window ("" for the default arrow).
  const std::string& cursor() const { return cursor_; }

  // Input, as the window system would deliver it; positions are in the
  // window, in device pixels.
  void SendMouse(UINT msg, CPoint pt, WPARAM keys = 0);
  void SendMouseLeave();
  void SendWheel(CPoint pt, int delta, WPARAM keys = 0);
  void SendKey(bool down, unsigned key, char32_t ch = 0);
  // The user asks the window to close.
  void RequestClose();

  // INativeWindow:
  void Show(bool activate) override;
  void Hide() override;
  bool IsVisible() const override { return visible_; }
  void Present() override {}
  void Iconify() override {}
  void BeginMoveDrag() override {}
  void SetModal(bool modal) override {}
  CRect GetBounds() const override;
  void Move(int x, int y) override;
  void Resize(int width, int height) override;
  CRect GetWorkArea() const override;
  CPoint GetPointerPosition() const override;
  int GetScaleFactor() const override { return 1; }
  bool HasAlpha() const override { return translucent_; }
  WPARAM GetModifierKeys() const override { return modifiers_; }
  std::string GetClipboardText() const override;
  void SetClipboardText(const std::string& text) override;
  void SetTitle(const std::string& title) override { title_ = title; }
  void SetCursor(const std::string& name) override { cursor_ = name; }
  void Invalidate(const CRect& rect) override;

 private:
  // Paints on the loop's next idle turn, once.
  void SchedulePaint();

  INativeWindowDelegate* const delegate_;
  const bool translucent_;
  bool visible_ = false;
  CPoint origin_;
  CSize size_;
  std::string title_;
  std::string cursor_;
  // The last pointer position in the window.
  CPoint pointer_;
  // The modifier keys held, as SendKey delivered them (MK_SHIFT,
  // MK_CONTROL).
  WPARAM modifiers_ = 0;
  cairo_surface_t* surface_ = nullptr;
  // What waits to be painted, in the window's pixels.
  cairo_region_t* pending_ = nullptr;
  // The idle source that paints, or 0.
  unsigned paint_source_ = 0;
};

}  // namespace SOUI

#endif  // SOUI_OFFSCREEN_WINDOW_H_
