#include "installer/setup/ui/eula_html_dialog.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "base/logging.h"
#include "components/webview/mb.h"
#include "installer/setup/agreement_page.h"
#include "platform/key_codes.h"
#include "platform/mouse_flags.h"

namespace installer {

namespace {

// The query by which the page hands back its return value and closes.
constexpr int kCloseQuery = 0x4555;  // "EU"
constexpr char kClosePrefix[] = "close:";
constexpr int kDialogWidth = 640;
constexpr int kDialogHeight = 520;

// The web-view layer is part of setup itself, as the system's HTML
// component is part of the original platform: setup needs no library beside
// it, so the agreement opens from the bootstrap's work folder too. Started
// once per process; whether it started.
bool StartWebViews() {
  static const bool started = [] {
    std::vector<unsigned char> settings(MB_SETTINGS_SIZE, 0);
    const uint32_t version = MB_INTERFACE_VERSION;
    static const char kConfig[] = "{}";
    const char* config = kConfig;
    memcpy(settings.data() + MB_SETTINGS_VERSION_OFFSET, &version,
           sizeof(version));
    memcpy(settings.data() + MB_SETTINGS_CONFIG_OFFSET, &config,
           sizeof(config));
    return mbInit(settings.data()) != 0;
  }();
  return started;
}

// `text` as a script string literal that cannot end its script element.
std::string ScriptString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      default:
        if (c < 0x20) {
          char escaped[8];
          snprintf(escaped, sizeof(escaped), "\\u%04x", c);
          out += escaped;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "\"";
}

// The page's virtual-key code of a GDK key value; 0 for keys that stay
// with the dialog: function keys (F12 would open the page inspector), Alt
// and Insert.
unsigned VirtualKey(guint keyval) {
  const unsigned key = platform::KeyCodeFromGdk(keyval);
  constexpr unsigned kVkAlt = 0x12, kVkInsert = 0x2D, kVkF1 = 0x70,
                     kVkF24 = 0x87;
  if (key == kVkAlt || key == kVkInsert || (key >= kVkF1 && key <= kVkF24))
    return 0;
  return key;
}

}  // namespace

// The window, its view and the nested loop of one ShowModal.
struct EulaHTMLDialog::View {
  const std::string* param = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* area = nullptr;
  mbWebView view = 0;
  GMainLoop* loop = nullptr;
  bool closed = false;
  std::string return_value;
  std::string served;  // the bytes of the last page served

  void Close() {
    closed = true;
    if (loop && g_main_loop_is_running(loop))
      g_main_loop_quit(loop);
  }

  // The host object the page talks to, put at the start of every HTML
  // page: the argument, the return value and a close that reports it.
  std::string HostScript() const {
    return "<script>window.dialogArguments=" + ScriptString(*param) +
           ";window.returnValue=undefined;window.close=function(){"
           "var v=window.returnValue;window.mbQuery(" +
           std::to_string(kCloseQuery) + ",\"" + kClosePrefix +
           "\"+(v===undefined||v===null?\"\":String(v)),function(){});};"
           "</script>";
  }

  static mbBool OnRes(void* param,
                      const char* url,
                      const void** data,
                      size_t* size,
                      const char** mime_type) {
    auto* self = static_cast<View*>(param);
    ResPage page;
    if (!LoadResPage(url, &page))
      return false;
    self->served.assign(static_cast<const char*>(page.data), page.size);
    if (strcmp(page.mime_type, "text/html") == 0) {
      size_t head = self->served.find("<head>");
      size_t at = head == std::string::npos ? 0 : head + strlen("<head>");
      self->served.insert(at, self->HostScript());
    }
    *data = self->served.data();
    *size = self->served.size();
    *mime_type = page.mime_type;
    return true;
  }

  static void OnQuery(mbWebView,
                      void* param,
                      void*,
                      int64_t id,
                      int custom_msg,
                      const char* request) {
    auto* self = static_cast<View*>(param);
    if (custom_msg != kCloseQuery || !request ||
        strncmp(request, kClosePrefix, strlen(kClosePrefix)) != 0) {
      return;
    }
    self->return_value = request + strlen(kClosePrefix);
    mbResponseQuery(self->view, id, custom_msg, "ok");
    self->Close();
  }

  static mbWebView OnCreateView(mbWebView,
                                void*,
                                mbNavigationType,
                                const char*,
                                const mbWindowFeatures*) {
    return 0;  // the agreement opens no other window
  }

  static void
  OnPaint(mbWebView, void* param, mbViewDC, int x, int y, int cx, int cy) {
    auto* self = static_cast<View*>(param);
    if (self->area)
      gtk_widget_queue_draw_area(self->area, x, y, cx, cy);
  }

  static gboolean OnDraw(GtkWidget*, cairo_t* cr, View* self) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    if (mbViewDC dc = mbGetLockedViewDC(self->view)) {
      cairo_set_source_surface(cr, cairo_get_target(dc), 0, 0);
      cairo_paint(cr);
    }
    mbUnlockViewDC(self->view);
    return TRUE;
  }

  static gboolean OnSize(GtkWidget*, GdkRectangle* rect, View* self) {
    mbResize(self->view, rect->width, rect->height);
    return FALSE;
  }

  static gboolean OnButton(GtkWidget*, GdkEventButton* event, View* self) {
    unsigned base = event->button == 1   ? 0x201
                    : event->button == 3 ? 0x204
                                         : 0x207;
    unsigned message = base;
    if (event->type == GDK_BUTTON_RELEASE)
      message = base + 1;
    else if (event->type == GDK_2BUTTON_PRESS)
      message = base + 2;
    else if (event->type != GDK_BUTTON_PRESS)
      return TRUE;
    if (event->type == GDK_BUTTON_PRESS) {
      gtk_widget_grab_focus(self->area);
      mbSetFocus(self->view);
    }
    guint state = event->state;
    if (event->type != GDK_BUTTON_RELEASE && event->button == 1)
      state |= GDK_BUTTON1_MASK;
    if (event->type == GDK_BUTTON_RELEASE && event->button == 1)
      state &= ~GDK_BUTTON1_MASK;
    mbFireMouseEvent(self->view, message, static_cast<int>(event->x),
                     static_cast<int>(event->y),
                     platform::MouseFlagsFromState(state));
    return TRUE;
  }

  static gboolean OnMotion(GtkWidget*, GdkEventMotion* event, View* self) {
    mbFireMouseEvent(self->view, 0x200, static_cast<int>(event->x),
                     static_cast<int>(event->y),
                     platform::MouseFlagsFromState(event->state));
    self->UpdateCursor();
    return TRUE;
  }

  static gboolean OnScroll(GtkWidget*, GdkEventScroll* event, View* self) {
    int delta = 0;
    if (event->direction == GDK_SCROLL_UP)
      delta = 120;
    else if (event->direction == GDK_SCROLL_DOWN)
      delta = -120;
    else if (event->direction == GDK_SCROLL_SMOOTH)
      delta = static_cast<int>(-event->delta_y * 120);
    if (delta) {
      mbFireMouseWheelEvent(self->view, static_cast<int>(event->x),
                            static_cast<int>(event->y), delta,
                            platform::MouseFlagsFromState(event->state));
    }
    return TRUE;
  }

  static gboolean OnKey(GtkWidget*, GdkEventKey* event, View* self) {
    const unsigned key = VirtualKey(event->keyval);
    const bool down = event->type == GDK_KEY_PRESS;
    if (key) {
      if (down)
        mbFireKeyDownEvent(self->view, key, 0, false);
      else
        mbFireKeyUpEvent(self->view, key, 0, false);
    }
    const gunichar ch = gdk_keyval_to_unicode(event->keyval);
    if (down && ch >= 0x20 && ch != 0x7F && ch <= 0xFFFF &&
        !(event->state & GDK_CONTROL_MASK)) {
      mbFireKeyPressEvent(self->view, ch, 0, false);
    }
    return TRUE;
  }

  static gboolean OnDelete(GtkWidget*, GdkEvent*, View* self) {
    self->Close();
    return TRUE;  // the dialog destroys its window itself
  }

  void UpdateCursor() {
    GdkWindow* gdk_window = gtk_widget_get_window(area);
    if (!gdk_window)
      return;
    const char* name = "default";
    switch (mbGetCursorInfoType(view)) {
      case MB_CURSOR_HAND:
        name = "pointer";
        break;
      case MB_CURSOR_IBEAM:
        name = "text";
        break;
      default:
        break;
    }
    GdkCursor* cursor =
        gdk_cursor_new_from_name(gdk_window_get_display(gdk_window), name);
    gdk_window_set_cursor(gdk_window, cursor);
    if (cursor)
      g_object_unref(cursor);
  }
};

EulaHTMLDialog::EulaHTMLDialog(std::string url, std::string param)
    : url_(std::move(url)), param_(std::move(param)) {
  StartWebViews();
}

EulaHTMLDialog::~EulaHTMLDialog() = default;

EulaHTMLDialog::Outcome EulaHTMLDialog::ShowModal(GtkWindow* owner) {
  if (!StartWebViews() || url_.empty())
    return OUTCOME_NONE;

  View v;
  v.param = &param_;
  v.view = mbCreateWebView();
  if (!v.view)
    return OUTCOME_NONE;

  v.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(v.window);
  gtk_window_set_title(window, "用户协议");
  gtk_window_set_icon_name(window, "dialog-information");
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_default_size(window, kDialogWidth, kDialogHeight);
  gtk_window_set_modal(window, TRUE);
  if (owner) {
    gtk_window_set_transient_for(window, owner);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
  } else {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  v.area = gtk_drawing_area_new();
  gtk_widget_set_can_focus(v.area, TRUE);
  gtk_widget_add_events(v.area, GDK_BUTTON_PRESS_MASK |
                                    GDK_BUTTON_RELEASE_MASK |
                                    GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK |
                                    GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
  gtk_container_add(GTK_CONTAINER(v.window), v.area);
  g_signal_connect(v.area, "draw", G_CALLBACK(&View::OnDraw), &v);
  g_signal_connect(v.area, "size-allocate", G_CALLBACK(&View::OnSize), &v);
  g_signal_connect(v.area, "button-press-event", G_CALLBACK(&View::OnButton),
                   &v);
  g_signal_connect(v.area, "button-release-event", G_CALLBACK(&View::OnButton),
                   &v);
  g_signal_connect(v.area, "motion-notify-event", G_CALLBACK(&View::OnMotion),
                   &v);
  g_signal_connect(v.area, "scroll-event", G_CALLBACK(&View::OnScroll), &v);
  g_signal_connect(v.area, "key-press-event", G_CALLBACK(&View::OnKey), &v);
  g_signal_connect(v.area, "key-release-event", G_CALLBACK(&View::OnKey), &v);
  g_signal_connect(v.window, "delete-event", G_CALLBACK(&View::OnDelete), &v);

  mbSetHandle(v.view, v.window);
  mbSetTransparent(v.view, false);
  mbSetAutoDrawToHwnd(v.view, false);
  mbOnPaintUpdated(v.view, &View::OnPaint, &v);
  mbOnJsQuery(v.view, &View::OnQuery, &v);
  mbOnCreateView(v.view, &View::OnCreateView, &v);
  mbSetResHandler(&View::OnRes, &v);
  mbResize(v.view, kDialogWidth, kDialogHeight);
  mbLoadURL(v.view, url_.c_str());

  gtk_widget_show_all(v.window);
  gtk_widget_grab_focus(v.area);
  mbSetFocus(v.view);

  v.loop = g_main_loop_new(nullptr, FALSE);
  if (!v.closed)
    g_main_loop_run(v.loop);
  g_main_loop_unref(v.loop);
  v.loop = nullptr;

  mbSetResHandler(nullptr, nullptr);
  mbOnPaintUpdated(v.view, nullptr, nullptr);
  mbOnJsQuery(v.view, nullptr, nullptr);
  mbSetHandle(v.view, nullptr);
  mbDestroyWebView(v.view);
  GtkWidget* area = v.area;
  v.area = nullptr;
  (void)area;
  gtk_widget_destroy(v.window);

  if (v.return_value == "1")
    return OUTCOME_ACCEPTED_NO_STATISTICS;
  if (v.return_value == "6")
    return OUTCOME_ACCEPTED;
  return OUTCOME_NONE;
}

}  // namespace installer
