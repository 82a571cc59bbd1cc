// SGtkWindow: a native window that is an undecorated, fixed-size GTK
// toplevel on the display that GTK opened. A translucent one has an RGBA
// visual while the screen is composited, else an opaque visual over which
// its layout paints. GDK's events reach the delegate as window messages.

#ifndef SOUI_GTK_WINDOW_H_
#define SOUI_GTK_WINDOW_H_

#include <string>

#include "soui/native_window.h"

typedef struct _GtkWidget GtkWidget;

namespace SOUI {

class SGtkWindow : public INativeWindow {
 public:
  // `delegate` outlives the window.
  SGtkWindow(INativeWindowDelegate* delegate, const NativeWindowParams& params);
  SGtkWindow(const SGtkWindow&) = delete;
  SGtkWindow& operator=(const SGtkWindow&) = delete;
  ~SGtkWindow() override;

  GtkWidget* widget() const { return window_; }

  // INativeWindow:
  void Show(bool activate) override;
  void Hide() override;
  bool IsVisible() const override;
  void Present() override;
  void Iconify() override;
  void BeginMoveDrag() override;
  void SetModal(bool modal) override;
  CRect GetBounds() const override;
  void Move(int x, int y) override;
  void Resize(int width, int height) override;
  CRect GetWorkArea() const override;
  CPoint GetPointerPosition() const override;
  int GetScaleFactor() const override;
  bool HasAlpha() const override;
  WPARAM GetModifierKeys() const override;
  std::string GetClipboardText() const override;
  void SetClipboardText(const std::string& text) override;
  void SetTitle(const std::string& title) override;
  void SetCursor(const std::string& name) override;
  void Invalidate(const CRect& rect) override;

 private:
  // GDK's signals, in gtk_window.cc.
  struct Signals;

  // A position in the window, in device pixels.
  CPoint ToDevice(double x, double y) const;
  // Gives the window the visual its translucency needs on the screen as
  // it is now.
  void UpdateVisual();

  INativeWindowDelegate* const delegate_;
  GtkWidget* window_ = nullptr;
  bool translucent_ = false;
  // The screen's "composited-changed" handler of a translucent window.
  unsigned long composited_handler_ = 0;
};

}  // namespace SOUI

#endif  // SOUI_GTK_WINDOW_H_
