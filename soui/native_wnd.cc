#include "soui/native_wnd.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include "base/logging.h"

namespace SOUI {

namespace {

// The host windows alive, for the active window.
std::vector<SNativeWnd*>& Windows() {
  static std::vector<SNativeWnd*> windows;
  return windows;
}

SNativeWnd* g_active = nullptr;

}  // namespace

HWND GetActiveWindow() {
  if (g_active && g_active->IsWindow() && g_active->IsWindowVisible())
    return g_active;
  return nullptr;
}

// SNativeWnd ------------------------------------------------------------

SNativeWnd::SNativeWnd() {
  Windows().push_back(this);
}

SNativeWnd::~SNativeWnd() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  auto& windows = Windows();
  windows.erase(std::remove(windows.begin(), windows.end(), this),
                windows.end());
  if (g_active == this)
    g_active = nullptr;
  ReleaseNative();
}

void SNativeWnd::ReleaseNative() {
  if (!window_)
    return;
  GtkWidget* widget = window_;
  window_ = nullptr;
  if (composited_handler_) {
    g_signal_handler_disconnect(gtk_widget_get_screen(widget),
                                composited_handler_);
    composited_handler_ = 0;
  }
  gtk_widget_destroy(widget);
}

LRESULT SNativeWnd::SendMessage(UINT msg, WPARAM wp, LPARAM lp) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  LRESULT result = 0;
  if (ProcessWindowMessage(this, msg, wp, lp, result))
    return result;
  return DefWindowProc(msg, wp, lp);
}

bool SNativeWnd::PostMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (!window_)
    return false;
  struct Posted {
    base::WeakPtr<SNativeWnd> wnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
  };
  auto* posted = new Posted{GetWeakPtr(), msg, wp, lp};
  // Window messages share the UI loop with the posted tasks.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* p = static_cast<Posted*>(data);
        if (SNativeWnd* wnd = p->wnd.get(); wnd && wnd->IsWindow())
          wnd->SendMessage(p->msg, p->wp, p->lp);
        return G_SOURCE_REMOVE;
      },
      posted, [](gpointer data) { delete static_cast<Posted*>(data); });
  return true;
}

bool SNativeWnd::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) {
  return false;
}

LRESULT SNativeWnd::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow();
      return 0;
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_MINIMIZE && window_) {
        gtk_window_iconify(GTK_WINDOW(window_));
      } else if ((wp & 0xFFF0) == SC_MOVE && window_) {
        GdkDisplay* display = gtk_widget_get_display(window_);
        GdkSeat* seat = gdk_display_get_default_seat(display);
        int x = 0, y = 0;
        gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
        gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, x, y,
                                   GDK_CURRENT_TIME);
      } else if ((wp & 0xFFF0) == SC_CLOSE) {
        SendMessage(WM_CLOSE);
      }
      return 0;
    default:
      return 0;
  }
}

void SNativeWnd::DestroyWindow() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!window_ || destroying_)
    return;
  destroying_ = true;
  // Owned windows go first, as on the original platform.
  std::vector<SNativeWnd*> owned;
  for (SNativeWnd* wnd : Windows()) {
    if (wnd->owner_ == this && wnd->IsWindow())
      owned.push_back(wnd);
  }
  for (SNativeWnd* wnd : owned) {
    // The list may change while windows go.
    auto& windows = Windows();
    if (std::find(windows.begin(), windows.end(), wnd) != windows.end())
      wnd->DestroyWindow();
  }
  SendMessage(WM_DESTROY);
  if (g_active == this)
    g_active = nullptr;
  ReleaseNative();
  // The final message comes from the loop, after the caller's stack (which
  // may be inside this window's own event handling) has unwound.
  base::WeakPtr<SNativeWnd> weak = GetWeakPtr();
  auto* holder = new base::WeakPtr<SNativeWnd>(weak);
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<base::WeakPtr<SNativeWnd>*>(data);
        if (SNativeWnd* wnd = w->get())
          wnd->OnFinalMessage(wnd);
        return G_SOURCE_REMOVE;
      },
      holder,
      [](gpointer data) {
        delete static_cast<base::WeakPtr<SNativeWnd>*>(data);
      });
}

void SNativeWnd::CreateNative(HWND owner, bool translucent, bool app_window) {
  owner_ = owner;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  gtk_widget_set_app_paintable(window_, TRUE);
  translucent_ = translucent;
  UpdateVisual();
  if (translucent) {
    composited_handler_ = g_signal_connect(
        gtk_widget_get_screen(window_), "composited-changed",
        G_CALLBACK(+[](GdkScreen*, SNativeWnd* self) { self->UpdateVisual(); }),
        this);
  }
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), !app_window);
  if (owner && owner->window_)
    gtk_window_set_transient_for(GTK_WINDOW(window_),
                                 GTK_WINDOW(owner->window_));
  g_signal_connect(window_, "notify::scale-factor",
                   G_CALLBACK(+[](GObject*, GParamSpec*, SNativeWnd* self) {
                     self->OnScaleFactorChanged();
                   }),
                   this);
}

void SNativeWnd::UpdateVisual() {
  GdkScreen* screen = gtk_widget_get_screen(window_);
  GdkVisual* visual = gdk_screen_get_system_visual(screen);
  if (translucent_ && gdk_screen_is_composited(screen)) {
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen))
      visual = rgba;
  }
  if (visual == gtk_widget_get_visual(window_))
    return;
  // A realized window takes a new visual only by being made again.
  const bool visible = gtk_widget_get_visible(window_);
  if (gtk_widget_get_realized(window_)) {
    gtk_widget_hide(window_);
    gtk_widget_unrealize(window_);
  }
  gtk_widget_set_visual(window_, visual);
  if (visible)
    gtk_widget_show(window_);
}

bool SNativeWnd::HasAlpha() const {
  if (!window_)
    return false;
  GdkScreen* screen = gtk_widget_get_screen(window_);
  GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
  return rgba && gtk_widget_get_visual(window_) == rgba;
}

void SNativeWnd::ShowWindow(int cmd) {
  if (!window_)
    return;
  if (cmd == SW_HIDE) {
    gtk_widget_hide(window_);
    if (g_active == this)
      g_active = nullptr;
    return;
  }
  gtk_widget_show(window_);
  gtk_window_present(GTK_WINDOW(window_));
  g_active = this;
}

bool SNativeWnd::IsWindowVisible() const {
  return window_ && gtk_widget_get_visible(window_);
}

int SNativeWnd::GetScaleFactor() const {
  if (window_)
    return gtk_widget_get_scale_factor(window_);
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor =
      display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor && display)
    monitor = gdk_display_get_monitor(display, 0);
  return monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
}

int SNativeWnd::GetDpi() const {
  return 96 * GetScaleFactor();
}

CRect SNativeWnd::GetWindowRect() const {
  if (!window_)
    return CRect();
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
  gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
  const int f = GetScaleFactor();
  return CRect(x * f, y * f, (x + w) * f, (y + h) * f);
}

void SNativeWnd::SetWindowPos(int x, int y, int cx, int cy, UINT flags) {
  if (!window_)
    return;
  const int f = GetScaleFactor();
  if (!(flags & SWP_NOSIZE) && cx > 0 && cy > 0) {
    // Whole logical pixels that hold the device size.
    const int w = (cx + f - 1) / f;
    const int h = (cy + f - 1) / f;
    gtk_widget_set_size_request(window_, w, h);
    gtk_window_resize(GTK_WINDOW(window_), w, h);
  }
  if (!(flags & SWP_NOMOVE))
    gtk_window_move(GTK_WINDOW(window_), x / f, y / f);
}

void SNativeWnd::CenterWindow(HWND reference) {
  if (!window_)
    return;
  const CRect me = GetWindowRect();
  CRect area;
  if (reference && reference != this && reference->IsWindowVisible()) {
    area = reference->GetWindowRect();
  } else {
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkWindow* gdk_window = gtk_widget_get_window(window_);
    GdkMonitor* monitor =
        gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window)
                   : gdk_display_get_primary_monitor(display);
    if (!monitor)
      monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
      return;
    GdkRectangle work;
    gdk_monitor_get_workarea(monitor, &work);
    const int f = GetScaleFactor();
    area = CRect(work.x * f, work.y * f, (work.x + work.width) * f,
                 (work.y + work.height) * f);
  }
  const int x = area.left + (area.Width() - me.Width()) / 2;
  const int y = area.top + (area.Height() - me.Height()) / 2;
  SetWindowPos(x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void SNativeWnd::EnableWindow(bool enable) {
  enabled_ = enable;
}

void SNativeWnd::SetWindowText(const std::string& title) {
  if (window_)
    gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
}

void SNativeWnd::BecomeActive() {
  g_active = this;
}

}  // namespace SOUI
