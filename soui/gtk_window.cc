/*
 * Implements the native window on GTK 3. The constructor makes an undecorated, non-resizable,
 * app-paintable toplevel, picks its visual and connects GDK's signals to the static handlers in
 * Signals. Each handler forwards to the delegate as a Win32-style message or callback, with
 * pointer positions scaled to device pixels. The other methods map INativeWindow calls onto GTK
 * and GDK calls on the one widget. Every handler gets this object as user data, so the destructor
 * disconnects them all before it destroys the widget.
 */
#include "soui/gtk_window.h"

#include <gtk/gtk.h>

#include "platform/key_codes.h"
#include "platform/mouse_flags.h"

namespace SOUI {

struct SGtkWindow::Signals {
  // Returning TRUE stops other draw handlers; the delegate paints the whole window into the given
  // context.
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, SGtkWindow* self) {
    self->delegate_->OnNativePaint(cr);
    return TRUE;
  }

  static gboolean OnButton(GtkWidget*, GdkEventButton* e, SGtkWindow* self) {
    // Triple clicks are two clicks and one more press.
    if (e->type == GDK_3BUTTON_PRESS)
      return TRUE;
    // GDK reports a double click as two plain presses followed by a GDK_2BUTTON_PRESS, so the
    // delegate sees down, up, down, dblclk, up.
    const bool down = e->type == GDK_BUTTON_PRESS;
    const bool dbl = e->type == GDK_2BUTTON_PRESS;
    UINT msg = 0;
    switch (e->button) {
      case 1:
        // Example: a release of button 1 has both down and dbl false, which gives WM_LBUTTONUP.
        msg = dbl ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
      case 2:
        msg = dbl ? WM_MBUTTONDBLCLK : down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
      case 3:
        msg = dbl ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
      default:
        // Buttons other than 1, 2 and 3 are swallowed and never reach the delegate.
        return TRUE;
    }
    // GDK gives logical pixels; ToDevice multiplies them by the scale factor so the layout works
    // in device pixels.
    self->delegate_->OnNativeMouse(msg, self->ToDevice(e->x, e->y),
                                   platform::MouseFlagsFromState(e->state));
    return TRUE;
  }

  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, SGtkWindow* self) {
    self->delegate_->OnNativeMouse(WM_MOUSEMOVE, self->ToDevice(e->x, e->y),
                                   platform::MouseFlagsFromState(e->state));
    return TRUE;
  }

  static gboolean OnLeave(GtkWidget*, GdkEventCrossing* e, SGtkWindow* self) {
    // Only normal crossings end the hover; grab and ungrab crossings, such as a popup taking the
    // pointer, are ignored. FALSE lets other handlers see the event.
    if (e->mode == GDK_CROSSING_NORMAL)
      self->delegate_->OnNativeMouseLeave();
    return FALSE;
  }

  static gboolean OnScroll(GtkWidget*, GdkEventScroll* e, SGtkWindow* self) {
    // Wheel deltas use 120 per notch, positive away from the user. Example: a smooth scroll with
    // delta_y 0.5 gives -60. Left and right scrolls keep 0 and still reach the delegate.
    int delta = 0;
    if (e->direction == GDK_SCROLL_UP)
      delta = 120;
    else if (e->direction == GDK_SCROLL_DOWN)
      delta = -120;
    else if (e->direction == GDK_SCROLL_SMOOTH)
      delta = static_cast<int>(-e->delta_y * 120);
    self->delegate_->OnNativeWheel(self->ToDevice(e->x, e->y), delta,
                                   platform::MouseFlagsFromState(e->state));
    return TRUE;
  }

  static gboolean OnKey(GtkWidget*, GdkEventKey* e, SGtkWindow* self) {
    // Press and release share this handler. The character is 0 for keys without one, such as
    // arrows, and it is sent on release too.
    self->delegate_->OnNativeKey(e->type == GDK_KEY_PRESS,
                                 platform::KeyCodeFromGdk(e->keyval),
                                 gdk_keyval_to_unicode(e->keyval));
    return TRUE;
  }

  static gboolean OnDelete(GtkWidget*, GdkEvent*, SGtkWindow* self) {
    // TRUE keeps GTK from destroying the window, so the delegate decides whether it closes.
    self->delegate_->OnNativeCloseRequest();
    return TRUE;
  }

  static gboolean OnConfigure(GtkWidget*,
                              GdkEventConfigure* e,
                              SGtkWindow* self) {
    // The size is in logical pixels. FALSE lets GTK go on handling the configure event.
    self->delegate_->OnNativeSizeChanged({e->width, e->height});
    return FALSE;
  }

  static void OnScaleFactor(GObject*, GParamSpec*, SGtkWindow* self) {
    // Fires when the window's GDK scale changes, for example on a move to another monitor.
    self->delegate_->OnNativeScaleFactorChanged();
  }

  static void OnComposited(GdkScreen*, SGtkWindow* self) {
    // Compositing can start or stop while the program runs, so the visual is chosen again.
    self->UpdateVisual();
  }
};

SGtkWindow::SGtkWindow(INativeWindowDelegate* delegate,
                       const NativeWindowParams& params)
    : delegate_(delegate), translucent_(params.translucent) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_resizable(window, FALSE);
  gtk_widget_set_app_paintable(window_, TRUE);
  // The widget is not realized yet, so the visual is set without remaking it.
  UpdateVisual();
  if (translucent_) {
    // The id is kept because the screen outlives the window, and the destructor must disconnect
    // this handler from it.
    composited_handler_ =
        g_signal_connect(gtk_widget_get_screen(window_), "composited-changed",
                         G_CALLBACK(Signals::OnComposited), this);
  }
  // Only application windows show in the taskbar.
  gtk_window_set_skip_taskbar_hint(window, !params.app_window);
  // An owner that is not a GTK window is ignored; the transient relation keeps the window above
  // its owner.
  if (const auto* owner = dynamic_cast<const SGtkWindow*>(params.owner))
    gtk_window_set_transient_for(window, GTK_WINDOW(owner->window_));
  if (params.tip) {
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_TOOLTIP);
    // A tip never takes focus, so showing one leaves keyboard input with its owner.
    gtk_window_set_accept_focus(window, FALSE);
  }
  g_signal_connect(window_, "notify::scale-factor",
                   G_CALLBACK(Signals::OnScaleFactor), this);

  // Without these masks the widget gets none of these events; enter events are not asked for,
  // because hover comes from motion.
  gtk_widget_add_events(
      window_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                   GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK |
                   GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_SCROLL_MASK);
  g_signal_connect(window_, "draw", G_CALLBACK(Signals::OnDraw), this);
  // Press and release share one handler, which tells them apart by the event type.
  g_signal_connect(window_, "button-press-event", G_CALLBACK(Signals::OnButton),
                   this);
  g_signal_connect(window_, "button-release-event",
                   G_CALLBACK(Signals::OnButton), this);
  g_signal_connect(window_, "motion-notify-event",
                   G_CALLBACK(Signals::OnMotion), this);
  g_signal_connect(window_, "leave-notify-event", G_CALLBACK(Signals::OnLeave),
                   this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(Signals::OnKey),
                   this);
  g_signal_connect(window_, "key-release-event", G_CALLBACK(Signals::OnKey),
                   this);
  g_signal_connect(window_, "scroll-event", G_CALLBACK(Signals::OnScroll),
                   this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(Signals::OnDelete),
                   this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(Signals::OnConfigure),
                   this);
}

SGtkWindow::~SGtkWindow() {
  // The screen handler goes first, since the screen would otherwise call into this object after it
  // is freed.
  if (composited_handler_) {
    g_signal_handler_disconnect(gtk_widget_get_screen(window_),
                                composited_handler_);
  }
  // Nothing reaches the delegate while the widget goes.
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(window_);
}

// Example: at scale factor 2, the point (10.6, 4.2) becomes (21, 8); the fraction is dropped after
// scaling.
CPoint SGtkWindow::ToDevice(double x, double y) const {
  const int f = GetScaleFactor();
  return {static_cast<int>(x * f), static_cast<int>(y * f)};
}

// Uses the RGBA visual only when translucency is asked for, the screen composites and such a
// visual exists; otherwise it uses the system visual. When the visual is unchanged, nothing is
// remade.
void SGtkWindow::UpdateVisual() {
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

void SGtkWindow::Show(bool activate) {
  gtk_widget_show(window_);
  if (activate)
    gtk_window_present(GTK_WINDOW(window_));
}

void SGtkWindow::Hide() {
  gtk_widget_hide(window_);
}

bool SGtkWindow::IsVisible() const {
  return gtk_widget_get_visible(window_);
}

void SGtkWindow::Present() {
  gtk_window_present(GTK_WINDOW(window_));
}

void SGtkWindow::Iconify() {
  gtk_window_iconify(GTK_WINDOW(window_));
}

void SGtkWindow::BeginMoveDrag() {
  // A drag asked for by a press whose release has already come (a page
  // answers a press late on a busy machine) is not started: the drag would
  // hold the pointer until the next release and so eat the next click,
  // which may be on another window.
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
  GdkModifierType state = static_cast<GdkModifierType>(0);
  if (!gdk_window || !seat)
    return;
  // Reads button state from the device now rather than from the last event, so an already handled
  // release shows as button 1 up.
  gdk_window_get_device_position(gdk_window, gdk_seat_get_pointer(seat),
                                 nullptr, nullptr, &state);
  if (!(state & GDK_BUTTON1_MASK))
    return;
  const CPoint pointer = GetPointerPosition();
  // The drag uses button 1 and the pointer's screen position in logical pixels.
  gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, pointer.x, pointer.y,
                             GDK_CURRENT_TIME);
}

void SGtkWindow::SetModal(bool modal) {
  gtk_window_set_modal(GTK_WINDOW(window_), modal);
}

CRect SGtkWindow::GetBounds() const {
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
  gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
  // Position and size are logical pixels; right and bottom are exclusive, x + w.
  return CRect(x, y, x + w, y + h);
}

void SGtkWindow::Move(int x, int y) {
  gtk_window_move(GTK_WINDOW(window_), x, y);
}

void SGtkWindow::Resize(int width, int height) {
  // A non-resizable GTK window takes its size from the size request, so both are set.
  gtk_widget_set_size_request(window_, width, height);
  gtk_window_resize(GTK_WINDOW(window_), width, height);
}

CRect SGtkWindow::GetWorkArea() const {
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  // Uses the monitor that holds the realized window, else the primary monitor, else the first.
  // With no monitor at all, the result is an empty rectangle.
  GdkMonitor* monitor =
      gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window)
                 : gdk_display_get_primary_monitor(display);
  if (!monitor)
    monitor = gdk_display_get_monitor(display, 0);
  if (!monitor)
    return CRect();
  GdkRectangle work;
  gdk_monitor_get_workarea(monitor, &work);
  return CRect(work.x, work.y, work.x + work.width, work.y + work.height);
}

CPoint SGtkWindow::GetPointerPosition() const {
  // Returns the default seat's pointer in screen coordinates, logical pixels.
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
  CPoint pointer;
  gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &pointer.x,
                          &pointer.y);
  return pointer;
}

int SGtkWindow::GetScaleFactor() const {
  return gtk_widget_get_scale_factor(window_);
}

bool SGtkWindow::HasAlpha() const {
  GdkScreen* screen = gtk_widget_get_screen(window_);
  GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
  // True only when the window really got the RGBA visual, so a translucent window on a
  // non-compositing screen answers false.
  return rgba && gtk_widget_get_visual(window_) == rgba;
}

WPARAM SGtkWindow::GetModifierKeys() const {
  GdkModifierType state;
  // There is no current event outside event handling, and the answer is then 0; only shift and
  // control are kept.
  if (!gtk_get_current_event_state(&state))
    return 0;
  return platform::MouseFlagsFromState(state) & (MK_SHIFT | MK_CONTROL);
}

std::string SGtkWindow::GetClipboardText() const {
  GtkClipboard* clipboard =
      gtk_widget_get_clipboard(window_, GDK_SELECTION_CLIPBOARD);
  // Waiting runs a nested main loop, so other events may be dispatched before it returns; the copy
  // is freed with g_free.
  gchar* text = gtk_clipboard_wait_for_text(clipboard);
  if (!text)
    return std::string();
  std::string result(text);
  g_free(text);
  return result;
}

void SGtkWindow::SetClipboardText(const std::string& text) {
  GtkClipboard* clipboard =
      gtk_widget_get_clipboard(window_, GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, text.c_str(),
                         static_cast<gint>(text.size()));
}

void SGtkWindow::SetTitle(const std::string& title) {
  gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
}

void SGtkWindow::SetCursor(const std::string& name) {
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  if (!gdk_window)
    return;
  // An empty name passes null and restores the default cursor. An unknown name also yields null,
  // with the same effect.
  GdkCursor* cursor =
      name.empty() ? nullptr
                   : gdk_cursor_new_from_name(
                         gdk_window_get_display(gdk_window), name.c_str());
  gdk_window_set_cursor(gdk_window, cursor);
  // gdk_window_set_cursor keeps its own reference, so ours is dropped.
  if (cursor)
    g_object_unref(cursor);
}

void SGtkWindow::Invalidate(const CRect& rect) {
  // The rectangle is in the widget's logical pixels.
  gtk_widget_queue_draw_area(window_, rect.left, rect.top, rect.Width(),
                             rect.Height());
}

}  // namespace SOUI
