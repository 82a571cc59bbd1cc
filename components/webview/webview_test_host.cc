/*
 * Hosts a web view from a run-time-loaded library inside a GTK test window and records what the
 * view reports back. MbApi::Bind fills one shared table of entry points, and every host call goes
 * through BoundApi, which aborts unless that table was fully bound, so Bind must succeed before
 * any host is made. Each host owns an undecorated window with a drawing area and passes itself as
 * user data to its GTK signals and to the library callbacks. Each callback appends its arguments
 * to a vector, and tests wait on those vectors through PumpUntil, which serves GTK events between
 * checks.
 */
#include "components/webview/webview_test_host.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include <gdk/gdkx.h>

#include <chrono>
#include <string>

#include "tests/support/wait_until.h"

namespace webview_test {

namespace {

template <typename T>
bool Bind(void* library, const char* name, T* slot) {
  *slot = reinterpret_cast<T>(dlsym(library, name));
  return *slot != nullptr;
}

}  // namespace

bool MbApi::Bind() {
  void* library = dlopen("miniblink.dll", RTLD_NOW | RTLD_LOCAL);
  if (!library)
    return false;
  bool ok = true;
// Each use looks up the field's name with the prefix "mb", so BIND(Init) resolves "mbInit" into
// Init. The lookup sits left of `&& ok`, so it still runs after an earlier miss, and only the
// missing entries stay null.
#define BIND(field) \
  ok = webview_test::Bind(library, "mb" #field, &(field)) && ok
  BIND(Init);
  BIND(CreateWebView);
  BIND(DestroyWebView);
  BIND(SetHandle);
  BIND(SetTransparent);
  BIND(SetAutoDrawToHwnd);
  BIND(LoadURL);
  BIND(Resize);
  BIND(GetLockedViewDC);
  BIND(UnlockViewDC);
  BIND(FireMouseEvent);
  BIND(FireMouseWheelEvent);
  BIND(FireKeyDownEvent);
  BIND(FireKeyUpEvent);
  BIND(FireKeyPressEvent);
  BIND(SetFocus);
  BIND(KillFocus);
  BIND(GetCaretRect);
  BIND(GetCursorInfoType);
  BIND(SetDebugConfig);
  BIND(OnPaintUpdated);
  BIND(OnNavigation);
  BIND(OnCreateView);
  BIND(OnJsQuery);
  BIND(OnLoadingFinish);
  BIND(ResponseQuery);
  BIND(SetResHandler);
#undef BIND
  // `bound` is true only when all 27 lookups succeeded.
  bound = ok;
  return ok;
}

MbApi& Api() {
  static MbApi api;
  return api;
}

namespace {

// The entry points a host calls through; a host made before a successful
// Api().Bind() would call null pointers, so it stops here instead.
MbApi& BoundApi() {
  MbApi& api = Api();
  if (!api.bound) {
    fprintf(stderr, "webview_test: TestHost used before Api().Bind()\n");
    abort();
  }
  return api;
}

}  // namespace

bool PumpUntil(const std::function<bool()>& done, int timeout_ms) {
  // The shared wait, with the UI thread's pending events served before
  // each look.
  return suite_test::WaitUntil(
      [&] {
        // Non-blocking iterations repeat until one dispatches nothing, so every event already
        // pending, such as a queued draw, is handled before `done` is checked.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return done();
      },
      std::chrono::milliseconds(timeout_ms));
}

TestHost::TestHost(int x, int y, int width, int height, double opacity)
    : opacity_(opacity) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
  gtk_window_move(GTK_WINDOW(window_), x, y);
  area_ = gtk_drawing_area_new();
  gtk_widget_set_size_request(area_, width, height);
  gtk_widget_add_events(area_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                   GDK_POINTER_MOTION_MASK);
  gtk_container_add(GTK_CONTAINER(window_), area_);
  // Each handler gets `this` as user data, so the host must not move; copying is deleted, and the
  // destructor destroys the window that holds the area.
  g_signal_connect(area_, "draw", G_CALLBACK(&OnDraw), this);
  g_signal_connect(area_, "button-press-event", G_CALLBACK(&OnButton), this);
  g_signal_connect(area_, "button-release-event", G_CALLBACK(&OnButton), this);
  g_signal_connect(area_, "motion-notify-event", G_CALLBACK(&OnMotion), this);
  gtk_widget_show_all(window_);

  // The window is already shown here; if CreateWebView answers 0, no library callbacks are
  // registered and OnDraw paints only the green background.
  MbApi& api = BoundApi();
  view_ = api.CreateWebView();
  if (!view_)
    return;
  api.SetHandle(view_, window_);
  api.SetTransparent(view_, true);
  api.SetAutoDrawToHwnd(view_, false);
  api.OnPaintUpdated(view_, &OnPaint, this);
  api.OnNavigation(view_, &OnNavigation, this);
  api.OnJsQuery(view_, &OnQuery, this);
  api.OnLoadingFinish(view_, &OnLoadingFinish, this);
  api.OnCreateView(view_, &OnCreateView, this);
  api.Resize(view_, width, height);
}

TestHost::~TestHost() {
  if (view_) {
    // The handle is detached before the view is destroyed, and the window is destroyed only after
    // the view.
    BoundApi().SetHandle(view_, nullptr);
    BoundApi().DestroyWebView(view_);
  }
  gtk_widget_destroy(window_);
}

std::string TestHost::WindowId() const {
  GdkWindow* window = gtk_widget_get_window(window_);
  // The GdkWindow is read once, before pumping; a null window makes every check false, so the call
  // returns "" after the default 30000 ms.
  if (!PumpUntil([window] { return window && gdk_window_is_viewable(window); }))
    return "";
  return std::to_string(gdk_x11_window_get_xid(window));
}

void TestHost::Load(const std::string& url) {
  BoundApi().LoadURL(view_, url.c_str());
}

bool TestHost::HasQuery(const std::string& request) const {
  for (const Query& query : queries_) {
    if (query.request == request)
      return true;
  }
  return false;
}

int64_t TestHost::WaitForQuery(const std::string& request, int timeout_ms) {
  int64_t id = -1;
  // Every pass scans from the start, so a query recorded before this call matches at once and the
  // first match's id wins; on timeout `id` stays -1.
  PumpUntil(
      [&] {
        for (const Query& query : queries_) {
          if (query.request == request) {
            id = query.id;
            return true;
          }
        }
        return false;
      },
      timeout_ms);
  return id;
}

// static
void TestHost::OnPaint(mbWebView view,
                       void* param,
                       mbViewDC dc,
                       int x,
                       int y,
                       int cx,
                       int cy) {
  auto* self = static_cast<TestHost*>(param);
  self->paints_.push_back(mbRect{x, y, cx, cy});
  gtk_widget_queue_draw_area(self->area_, x, y, cx, cy);
}

// static
mbBool TestHost::OnNavigation(mbWebView view,
                              void* param,
                              mbNavigationType type,
                              const char* url) {
  auto* self = static_cast<TestHost*>(param);
  self->navigations_.push_back(Navigation{type, url});
  // Every navigation is recorded; with allow_navigation false, only link clicks are refused and
  // every other type still proceeds.
  return self->allow_navigation || type != MB_NAVIGATION_TYPE_LINK_CLICK;
}

// static
mbWebView TestHost::OnCreateView(mbWebView view,
                                 void* param,
                                 mbNavigationType type,
                                 const char* url,
                                 const mbWindowFeatures* features) {
  static_cast<TestHost*>(param)->create_requests_.push_back(
      Navigation{type, url});
  return 0;
}

// static
void TestHost::OnQuery(mbWebView view,
                       void* param,
                       void* es,
                       int64_t query_id,
                       int custom_msg,
                       const char* request) {
  static_cast<TestHost*>(param)->queries_.push_back(
      Query{query_id, custom_msg, request});
}

// static
void TestHost::OnLoadingFinish(mbWebView view,
                               void* param,
                               void* frame,
                               const char* url,
                               mbLoadingResult result,
                               const char* reason) {
  static_cast<TestHost*>(param)->load_ends_.push_back(
      LoadEnd{url, result, reason});
}

std::optional<TestHost::LoadEnd> TestHost::WaitForLoadEnd() {
  // load_ends_waited_ indexes the next unclaimed entry: with two loads recorded, the first call
  // returns entry 0, the second entry 1, and a third pumps until another arrives. A timeout
  // consumes nothing.
  if (!PumpUntil([&] { return load_ends_.size() > load_ends_waited_; }))
    return std::nullopt;
  return load_ends_[load_ends_waited_++];
}

// static
gboolean TestHost::OnDraw(GtkWidget* widget, cairo_t* cr, TestHost* self) {
  // Green fills the clip first, so it shows through wherever the view surface is transparent or
  // missing, or opacity_ is below 1.
  cairo_set_source_rgb(cr, 0, 1, 0);
  cairo_paint(cr);
  if (!self->view_)
    return TRUE;
  mbViewDC dc = BoundApi().GetLockedViewDC(self->view_);
  if (dc) {
    cairo_set_source_surface(cr, cairo_get_target(dc), 0, 0);
    cairo_paint_with_alpha(cr, self->opacity_);
  }
  BoundApi().UnlockViewDC(self->view_);
  return TRUE;
}

// static
gboolean TestHost::OnButton(GtkWidget* widget,
                            GdkEventButton* event,
                            TestHost* self) {
  // Button 1 gives 0x201, button 3 gives 0x204, and any other gives 0x207; a release adds 1, so a
  // button-1 release sends 0x202.
  unsigned base = event->button == 1   ? 0x201
                  : event->button == 3 ? 0x204
                                       : 0x207;
  unsigned message = event->type == GDK_BUTTON_RELEASE ? base + 1 : base;
  if (event->type == GDK_BUTTON_PRESS)
    BoundApi().SetFocus(self->view_);
  BoundApi().FireMouseEvent(self->view_, message, static_cast<int>(event->x),
                            static_cast<int>(event->y),
                            event->type == GDK_BUTTON_RELEASE ? 0 : MB_LBUTTON);
  return TRUE;
}

// static
gboolean TestHost::OnMotion(GtkWidget* widget,
                            GdkEventMotion* event,
                            TestHost* self) {
  BoundApi().FireMouseEvent(self->view_, 0x200, static_cast<int>(event->x),
                            static_cast<int>(event->y), 0);
  return TRUE;
}

}  // namespace webview_test
