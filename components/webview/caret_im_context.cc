/*
 * Defines a WebKit input-method context GObject that forwards to a GTK multicontext. Key events,
 * focus and reset go to the GTK input method, and its commit and preedit signals come back out as
 * the WebKit context's own signals. The host widget is held through a weak pointer, so its
 * destruction clears the field. The caret that the engine reports is stored and, combined with the
 * host origin and scale, places the candidate window.
 */
#include "components/webview/caret_im_context.h"

#include <cstring>

namespace webview {

namespace {

// parent must stay the first member for the cast in Self to be valid.
struct CaretImContext {
  WebKitInputMethodContext parent;
  // The window system's input method; owned.
  GtkIMContext* input_method;
  // A weak pointer that GObject sets to null when the widget is finalized.
  GtkWidget* host;
  // The view's top-left corner in the host, in device pixels; it is divided by scale before use.
  int origin_x;
  int origin_y;
  int scale;
  // The last caret reported by the engine, in view logical pixels; it is zeroed on focus out.
  mbRect caret;
};

struct CaretImContextClass {
  WebKitInputMethodContextClass parent_class;
};

GType caret_im_context_get_type();

G_DEFINE_TYPE(CaretImContext,
              caret_im_context,
              WEBKIT_TYPE_INPUT_METHOD_CONTEXT)

CaretImContext* Self(WebKitInputMethodContext* context) {
  return reinterpret_cast<CaretImContext*>(context);
}

GdkWindow* HostWindow(const CaretImContext* self) {
  return self->host ? gtk_widget_get_window(self->host) : nullptr;
}

// Tells the input method where the caret is in the host window, in its
// logical pixels, for its candidate window.
void PlaceCandidates(CaretImContext* self) {
  // A scale of zero or below counts as 1. Example: origin (200,100), scale 2 and caret x 10 give
  // an area x of 110.
  const int scale = self->scale > 0 ? self->scale : 1;
  GdkRectangle area = {self->origin_x / scale + self->caret.x,
                       self->origin_y / scale + self->caret.y, self->caret.w,
                       self->caret.h};
  gtk_im_context_set_cursor_location(self->input_method, &area);
}

gboolean FilterKeyEvent(WebKitInputMethodContext* context, GdkEventKey* event) {
  CaretImContext* self = Self(context);
  GdkWindow* window = HostWindow(self);
  if (!window)
    return gtk_im_context_filter_keypress(self->input_method, event);
  // The input method works for the host window, where the key was typed.
  GdkEvent* copy = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
  // The copy holds a reference to the original window; that reference is dropped before one to the
  // host window replaces it, so gdk_event_free releases the right one.
  g_object_unref(copy->key.window);
  copy->key.window = GDK_WINDOW(g_object_ref(window));
  const gboolean taken =
      gtk_im_context_filter_keypress(self->input_method, &copy->key);
  gdk_event_free(copy);
  return taken;
}

void GetPreedit(WebKitInputMethodContext* context,
                gchar** text,
                GList** underlines,
                guint* cursor_offset) {
  gchar* preedit = nullptr;
  gint cursor = 0;
  gtk_im_context_get_preedit_string(Self(context)->input_method, &preedit,
                                    nullptr, &cursor);
  if (underlines) {
    *underlines = nullptr;
    // One underline covers the whole preedit, measured in characters, not bytes.
    const glong length = preedit ? g_utf8_strlen(preedit, -1) : 0;
    if (length > 0) {
      *underlines =
          g_list_prepend(nullptr, webkit_input_method_underline_new(0, length));
    }
  }
  if (cursor_offset)
    *cursor_offset = cursor > 0 ? cursor : 0;
  if (text)
    *text = preedit;
  else
    g_free(preedit);
}

void NotifyFocusIn(WebKitInputMethodContext* context) {
  CaretImContext* self = Self(context);
  // The client window follows the current host, which may have changed or gone since the last
  // focus.
  gtk_im_context_set_client_window(self->input_method, HostWindow(self));
  gtk_im_context_focus_in(self->input_method);
}

void NotifyFocusOut(WebKitInputMethodContext* context) {
  CaretImContext* self = Self(context);
  // Clearing the caret makes GetCaretRect answer an empty rectangle while nothing is focused.
  self->caret = mbRect{};
  gtk_im_context_focus_out(self->input_method);
}

void NotifyCursorArea(WebKitInputMethodContext* context,
                      int x,
                      int y,
                      int width,
                      int height) {
  CaretImContext* self = Self(context);
  self->caret = mbRect{x, y, width, height};
  PlaceCandidates(self);
}

void Reset(WebKitInputMethodContext* context) {
  gtk_im_context_reset(Self(context)->input_method);
}

void OnCommit(GtkIMContext*, const char* text, CaretImContext* self) {
  g_signal_emit_by_name(self, "committed", text);
}

void OnPreeditStart(GtkIMContext*, CaretImContext* self) {
  g_signal_emit_by_name(self, "preedit-started");
}

void OnPreeditChanged(GtkIMContext*, CaretImContext* self) {
  g_signal_emit_by_name(self, "preedit-changed");
}

void OnPreeditEnd(GtkIMContext*, CaretImContext* self) {
  g_signal_emit_by_name(self, "preedit-finished");
}

void Finalize(GObject* object) {
  auto* self = reinterpret_cast<CaretImContext*>(object);
  // Removing the weak pointer keeps GObject from writing into this freed instance when the host
  // goes later.
  if (self->host) {
    g_object_remove_weak_pointer(G_OBJECT(self->host),
                                 reinterpret_cast<gpointer*>(&self->host));
  }
  // If anything else still holds the input method, its signals no longer reach this freed
  // instance.
  g_signal_handlers_disconnect_by_data(self->input_method, self);
  g_object_unref(self->input_method);
  G_OBJECT_CLASS(caret_im_context_parent_class)->finalize(object);
}

void caret_im_context_init(CaretImContext* self) {
  self->input_method = gtk_im_multicontext_new();
  self->host = nullptr;
  self->origin_x = 0;
  self->origin_y = 0;
  self->scale = 1;
  self->caret = mbRect{};
  g_signal_connect(self->input_method, "commit", G_CALLBACK(&OnCommit), self);
  g_signal_connect(self->input_method, "preedit-start",
                   G_CALLBACK(&OnPreeditStart), self);
  g_signal_connect(self->input_method, "preedit-changed",
                   G_CALLBACK(&OnPreeditChanged), self);
  g_signal_connect(self->input_method, "preedit-end", G_CALLBACK(&OnPreeditEnd),
                   self);
}

void caret_im_context_class_init(CaretImContextClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  // Overrides the WebKit virtual methods; any left unset keep the parent class's versions.
  klass->parent_class.filter_key_event = FilterKeyEvent;
  klass->parent_class.get_preedit = GetPreedit;
  klass->parent_class.notify_focus_in = NotifyFocusIn;
  klass->parent_class.notify_focus_out = NotifyFocusOut;
  klass->parent_class.notify_cursor_area = NotifyCursorArea;
  klass->parent_class.reset = Reset;
}

}  // namespace

WebKitInputMethodContext* CreateCaretImContext() {
  return WEBKIT_INPUT_METHOD_CONTEXT(
      g_object_new(caret_im_context_get_type(), nullptr));
}

mbRect GetCaretRect(WebKitInputMethodContext* context) {
  if (!context)
    return mbRect{};
  return Self(context)->caret;
}

void SetCaretImHost(WebKitInputMethodContext* context,
                    GtkWidget* host,
                    int origin_x,
                    int origin_y,
                    int scale) {
  CaretImContext* self = Self(context);
  if (self->host != host) {
    // A host that goes first leaves no dangling pointer behind.
    if (self->host) {
      g_object_remove_weak_pointer(G_OBJECT(self->host),
                                   reinterpret_cast<gpointer*>(&self->host));
    }
    self->host = host;
    if (self->host) {
      g_object_add_weak_pointer(G_OBJECT(self->host),
                                reinterpret_cast<gpointer*>(&self->host));
    }
    // The input method now works for the new host's window, or for none when the host is null.
    gtk_im_context_set_client_window(self->input_method, HostWindow(self));
  }
  self->origin_x = origin_x;
  self->origin_y = origin_y;
  self->scale = scale;
  // The candidate window is placed again right away, since the origin or scale may have moved.
  PlaceCandidates(self);
}

}  // namespace webview
