// The window of the window system under a native window (native_wnd.h),
// as the toolkit uses it: INativeWindow is what the toolkit asks of it,
// INativeWindowDelegate what it reports back (painting and input, already
// turned into the toolkit's window messages and key codes).
//
// Two window systems implement it: GTK toplevels on a display
// (gtk_window.h), and offscreen windows that paint into image surfaces
// and take input from their caller (offscreen_window.h). A process uses
// one of them, chosen when its application object is made (app.h).
//
// Geometry here is in the window system's logical pixels; a device pixel
// is a logical pixel divided by the scale factor. Pointer positions that
// reach the delegate are in device pixels.
//
// UI thread only.

#ifndef SOUI_NATIVE_WINDOW_H_
#define SOUI_NATIVE_WINDOW_H_

#include <string>

#include "soui/swnd_types.h"

typedef struct _cairo cairo_t;

namespace SOUI {

class INativeWindow;

enum class WindowSystem {
  // Windows on the display that GTK opens.
  kGtk,
  // Windows without any display: each paints into its own image surface.
  kOffscreen,
};

class INativeWindowDelegate {
 public:
  // Paints the area that the window system asks for; `cr` is clipped to
  // it and its unit is one logical pixel.
  virtual void OnNativePaint(cairo_t* cr) = 0;
  // A mouse message (WM_MOUSEMOVE, WM_LBUTTONDOWN, ..., the double
  // clicks) at `pt` with its key flags (MK_*).
  virtual void OnNativeMouse(UINT msg, CPoint pt, WPARAM keys) = 0;
  // The pointer left the window.
  virtual void OnNativeMouseLeave() = 0;
  // A wheel turn of `delta` (120 a notch, up positive) at `pt`.
  virtual void OnNativeWheel(CPoint pt, int delta, WPARAM keys) = 0;
  // A key went down or up: its virtual-key code (0 for none) and the
  // character it types (0 for none).
  virtual void OnNativeKey(bool down, unsigned key, char32_t ch) = 0;
  // The window system asks the window to close.
  virtual void OnNativeCloseRequest() = 0;
  // The window has a new size, in logical pixels.
  virtual void OnNativeSizeChanged(CSize size) = 0;
  // The scale factor of the window changed.
  virtual void OnNativeScaleFactorChanged() = 0;

 protected:
  virtual ~INativeWindowDelegate() = default;
};

// How a window is made.
struct NativeWindowParams {
  // The window it stays over, or null.
  const INativeWindow* owner = nullptr;
  // Its layout paints translucent pixels.
  bool translucent = false;
  // It shows in the task bar.
  bool app_window = false;
  // A tool tip: it takes no focus and shows without becoming active.
  bool tip = false;
};

class INativeWindow {
 public:
  virtual ~INativeWindow() = default;

  // Shows the window; `activate` raises it and gives it the focus.
  virtual void Show(bool activate) = 0;
  virtual void Hide() = 0;
  virtual bool IsVisible() const = 0;
  // Raises a shown window and gives it the focus.
  virtual void Present() = 0;
  virtual void Iconify() = 0;
  // Starts moving the window with the pointer, from where it is, while
  // the left button is held; nothing when it is up by then.
  virtual void BeginMoveDrag() = 0;
  // While modal, the window system keeps the window above its owner.
  virtual void SetModal(bool modal) = 0;

  // The window's place on the screen.
  virtual CRect GetBounds() const = 0;
  virtual void Move(int x, int y) = 0;
  // Sets the size; the window keeps it (it is not resizable).
  virtual void Resize(int width, int height) = 0;
  // The work area of the monitor the window is on; empty when unknown.
  virtual CRect GetWorkArea() const = 0;
  // The pointer's place on the screen.
  virtual CPoint GetPointerPosition() const = 0;
  virtual int GetScaleFactor() const = 0;
  // Whether the window's pixels carry alpha to the screen.
  virtual bool HasAlpha() const = 0;
  // The modifier keys held with the input being handled, as key flags
  // (MK_SHIFT, MK_CONTROL).
  virtual WPARAM GetModifierKeys() const = 0;
  // The text on the clipboard of the window's screen ("" when it holds
  // none), and putting text there.
  virtual std::string GetClipboardText() const = 0;
  virtual void SetClipboardText(const std::string& text) = 0;

  virtual void SetTitle(const std::string& title) = 0;
  // The pointer's shape over the window, by its CSS name; "" is the
  // default arrow.
  virtual void SetCursor(const std::string& name) = 0;
  // Asks for the area to be painted (OnNativePaint) soon.
  virtual void Invalidate(const CRect& rect) = 0;
};

}  // namespace SOUI

#endif  // SOUI_NATIVE_WINDOW_H_
