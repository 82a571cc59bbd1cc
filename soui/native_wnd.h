// SNativeWnd is a native window with window messages of the Windows
// numbers and meaning: SendMessage runs the window's message map at once,
// PostMessage queues the message on the UI thread. Its window in the
// window system (native_window.h) is a GTK toplevel, or an offscreen one
// in a process whose application chose offscreen windows (app.h).
//
// Geometry is in device pixels (a GDK scale factor of 2 makes a logical
// pixel two device pixels).
//
// Message handling: ProcessWindowMessage (the subclass's map) first, then
// DefWindowProc: WM_CLOSE destroys the window, WM_SYSCOMMAND SC_MINIMIZE
// iconifies it and SC_MOVE | HTCAPTION drags it.
//
// Lifetime: DestroyWindow sends WM_DESTROY, destroys the native window and
// then, from the message loop, calls OnFinalMessage, after which a
// self-owning window may delete itself.
//
// UI thread only.

#ifndef SOUI_NATIVE_WND_H_
#define SOUI_NATIVE_WND_H_

#include <cstdint>
#include <memory>
#include <string>

#include "base/memory/weak_ptr.h"
#include "base/threading/thread_checker.h"
#include "soui/native_window.h"
#include "soui/swnd_types.h"

typedef struct _GtkWidget GtkWidget;

namespace SOUI {

// What an opaque window shows where its layout paints nothing or only
// partly covers: the colour of a light desktop, as 0xAARRGGBB.
inline constexpr uint32_t kOpaqueWindowBackground = 0xFFF0F0F0;

class SNativeWnd : private INativeWindowDelegate {
 public:
  SNativeWnd();
  SNativeWnd(const SNativeWnd&) = delete;
  SNativeWnd& operator=(const SNativeWnd&) = delete;
  ~SNativeWnd() override;

  // Runs the message map: ProcessWindowMessage, then DefWindowProc.
  LRESULT SendMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0);
  // Queues the message for the UI loop; dropped when the window is gone
  // by then. False when the window does not exist.
  bool PostMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0);

  // The subclass's message map; true when it handled the message.
  virtual bool ProcessWindowMessage(HWND hwnd,
                                    UINT msg,
                                    WPARAM wp,
                                    LPARAM lp,
                                    LRESULT& result);
  virtual LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp);

  bool IsWindow() const { return native_ != nullptr; }
  // The window in the window system; null without one.
  INativeWindow* GetNative() const { return native_.get(); }
  // The GTK toplevel; null without one or for an offscreen window.
  GtkWidget* GetWidget() const;
  // Destroys the window: WM_DESTROY, the native window, then (from the
  // loop) OnFinalMessage.
  void DestroyWindow();
  // After the window's last message.
  virtual void OnFinalMessage(HWND hwnd) {}

  void ShowWindow(int cmd);
  bool IsWindowVisible() const;
  // The window's rectangle on the screen, in device pixels.
  CRect GetWindowRect() const;
  // Moves and sizes the window, in device pixels.
  void SetWindowPos(int x, int y, int cx, int cy, UINT flags);
  // Centres the window over `reference` when it is a visible window, else
  // on the work area of the monitor the window is on; then keeps it on that
  // work area (KeepOnWorkArea).
  void CenterWindow(HWND reference = nullptr);
  void EnableWindow(bool enable);
  bool IsWindowEnabled() const { return enabled_; }
  void SetWindowText(const std::string& title);
  HWND GetOwner() const { return owner_; }
  // The window's DPI: 96 × the GDK scale factor of its monitor.
  int GetDpi() const;
  // The GDK scale factor (1 without a window).
  int GetScaleFactor() const;
  // Whether the window's pixels carry alpha to the screen: a translucent
  // window on a composited screen, or an offscreen translucent window.
  bool HasAlpha() const;

  base::WeakPtr<SNativeWnd> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }

 protected:
  // Creates the native toplevel with the class's properties, owned by
  // `owner`, in the window system of the application.
  void CreateNative(HWND owner, NativeWindowParams params);
  // Makes this the active window (it received input).
  void BecomeActive();

  // What the window system reports; nothing by default.
  void OnNativePaint(cairo_t* cr) override {}
  void OnNativeMouse(UINT msg, CPoint pt, WPARAM keys) override {}
  void OnNativeMouseLeave() override {}
  void OnNativeWheel(CPoint pt, int delta, WPARAM keys) override {}
  void OnNativeKey(bool down, unsigned key, char32_t ch) override {}
  void OnNativeCloseRequest() override {}
  void OnNativeSizeChanged(CSize size) override {}
  void OnNativeScaleFactorChanged() override {}

  THREAD_CHECKER(thread_checker_);
  std::unique_ptr<INativeWindow> native_;
  HWND owner_ = nullptr;
  bool enabled_ = true;
  bool destroying_ = false;

 private:
  base::WeakPtrFactory<SNativeWnd> weak_factory_{this};
};

// The window that is the parent of new dialogs (the active window of the
// thread): the last host window that received input or was shown, null
// when none is visible.
HWND GetActiveWindow();

}  // namespace SOUI

#endif  // SOUI_NATIVE_WND_H_
