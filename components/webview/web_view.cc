/*
 * Builds and drives one view. The constructor makes an off-screen window holding an engine web
 * view set up for software rendering, creates the parts that own its pixels, input, page queries,
 * load reports and certificate errors, and connects the engine's signals. Most public methods
 * forward to those parts. The view itself lays out at the window system's scale, decides
 * navigations and new windows through the embedder's callbacks, and passes commits to the query
 * channel and the surface before the load reports. Each load waits for the host trust probe and is
 * dropped if a newer load was asked for in the meantime.
 */
#include "components/webview/web_view.h"

#include <algorithm>
#include <string>
#include <vector>

#include "components/webview/caret_im_context.h"
#include "components/webview/library.h"
#include "components/webview/load_reports.h"
#include "components/webview/page_query_channel.h"
#include "components/webview/view_input.h"
#include "components/webview/view_surface.h"
#include "components/webview/view_tls_errors.h"

namespace webview {

namespace {

// The engine's types that the embedder's enum names map one to one; every other type is reported
// as other.
mbNavigationType ToNavigationType(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      return MB_NAVIGATION_TYPE_LINK_CLICK;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
      return MB_NAVIGATION_TYPE_FORM_SUBMIT;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return MB_NAVIGATION_TYPE_BACK_FORWARD;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return MB_NAVIGATION_TYPE_RELOAD;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return MB_NAVIGATION_TYPE_FORM_RESUBMIT;
    default:
      return MB_NAVIGATION_TYPE_OTHER;
  }
}

}  // namespace

WebView::WebView(Library* library, mbWebView id, WebKitWebContext* context)
    : library_(library), id_(id) {
  // The engine draws into this window's surface, and ViewSurface copies its pixels from there.
  offscreen_ = gtk_offscreen_window_new();
  // An RGBA visual keeps the page's alpha in the window's surface.
  if (GdkVisual* visual =
          gdk_screen_get_rgba_visual(gtk_widget_get_screen(offscreen_))) {
    gtk_widget_set_visual(offscreen_, visual);
  }
  gtk_widget_set_app_paintable(offscreen_, TRUE);

  content_manager_ = webkit_user_content_manager_new();
  web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                           context, "user-content-manager",
                                           content_manager_, nullptr));
  // The lambda captures this; the channel is reset in the destructor while the view still exists.
  queries_ = std::make_unique<PageQueryChannel>(
      id_, content_manager_, web_view_,
      [this](const std::string& url) { return DocumentMayAsk(url); });
  WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
  // Software rendering: the page's pixels must land in the off-screen
  // window's surface, which a GPU compositor would bypass.
  webkit_settings_set_hardware_acceleration_policy(
      settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Scripts may ask for windows; the new-view callback answers them.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  // The view keeps this context and releases it with g_object_unref in the destructor.
  im_context_ = CreateCaretImContext();
  webkit_web_view_set_input_method_context(web_view_, im_context_);
  GdkRGBA white = {1, 1, 1, 1};
  webkit_web_view_set_background_color(web_view_, &white);

  gtk_container_add(GTK_CONTAINER(offscreen_), GTK_WIDGET(web_view_));
  input_ = std::make_unique<ViewInput>(offscreen_, web_view_, im_context_);
  // loads_ is created after the surface and reset before it, so the hook checks it before use.
  surface_ = std::make_unique<ViewSurface>(id_, offscreen_, [this] {
    if (loads_)
      loads_->OnPagePainted();
  });
  loads_ = std::make_unique<LoadReports>(id_, web_view_);
  tls_errors_ = std::make_unique<ViewTlsErrors>(library_, web_view_);
  g_signal_connect(offscreen_, "notify::scale-factor",
                   G_CALLBACK(&OnScaleFactorThunk), this);
  g_signal_connect(web_view_, "decide-policy", G_CALLBACK(&OnDecidePolicyThunk),
                   this);
  g_signal_connect(web_view_, "create", G_CALLBACK(&OnCreateThunk), this);
  g_signal_connect(web_view_, "load-changed", G_CALLBACK(&OnLoadChangedThunk),
                   this);
  g_signal_connect(web_view_, "load-failed", G_CALLBACK(&OnLoadFailedThunk),
                   this);
  // There is no image yet, so this always lays out: a 0×0 image and a 1×1 logical window, which
  // gives LockDC a target before any real size arrives.
  Resize(0, 0);
  gtk_widget_show_all(offscreen_);
}

WebView::~WebView() {
  // Handlers are disconnected first so that no signal reaches a part being reset. The window is
  // destroyed only after every part that holds it is gone.
  g_signal_handlers_disconnect_by_data(web_view_, this);
  g_signal_handlers_disconnect_by_data(offscreen_, this);
  tls_errors_.reset();
  loads_.reset();
  queries_.reset();
  surface_.reset();
  input_.reset();
  gtk_widget_destroy(offscreen_);
  g_object_unref(content_manager_);
  g_object_unref(im_context_);
}

void WebView::SetHost(GtkWidget* host) {
  host_ = host;
  if (host_) {
    gtk_window_set_screen(GTK_WINDOW(offscreen_), gtk_widget_get_screen(host_));
  }
  // Also runs with a null host; the screen is then left as it was.
  SetCaretImHost(im_context_, host_, origin_x_, origin_y_,
                 ViewScaleFactor(offscreen_));
}

void WebView::SetHostOffset(int x, int y) {
  origin_x_ = x;
  origin_y_ = y;
  SetCaretImHost(im_context_, host_, origin_x_, origin_y_,
                 ViewScaleFactor(offscreen_));
}

void WebView::SetTransparent(bool transparent) {
  GdkRGBA color = {1, 1, 1, transparent ? 0.0 : 1.0};
  if (transparent)
    color = GdkRGBA{0, 0, 0, 0};
  // A zero alpha lets the host's background show through, and the window's RGBA visual keeps that
  // alpha.
  webkit_web_view_set_background_color(web_view_, &color);
}

void WebView::LoadUrl(const char* url) {
  // A null address starts no load and leaves any expected load current.
  if (!url)
    return;
  // The newest address wins also when an older one waits for its host.
  std::string address = url;
  // The serial marks this as the current load; any later LoadUrl takes a newer serial.
  const uint64_t serial = loads_->Expect(address);
  // The callback captures the library and the id instead of this, because the view may be
  // destroyed before the probe answers; it looks the view up again and does nothing if it is gone.
  Library* library = library_;
  const mbWebView id = id_;
  // Every host of the settings, whose pages, frames, scripts and pictures
  // the page may hold, is settled before the page loads.
  library_->host_trust_probe().Prepare(
      library_->settings_host_urls(), [library, id, serial, address] {
        WebView* view = library->Find(id);
        // A newer LoadUrl made in the meantime makes this serial stale, so the older address never
        // loads.
        if (view && view->loads_->IsCurrent(serial))
          webkit_web_view_load_uri(view->web_view_, address.c_str());
      });
}

void WebView::Resize(int width, int height) {
  // Negative sizes clamp to 0.
  width = std::max(width, 0);
  height = std::max(height, 0);
  // An unchanged size skips layout only once an image exists.
  if (surface_->has_image() && width == surface_->width() &&
      height == surface_->height()) {
    return;
  }
  LayOut(width, height);
}

void WebView::LayOut(int width, int height) {
  // The view's size is in device pixels, and so are the page's CSS pixels:
  // the embedder's layout, not the window system's scale, decides how
  // large a page is (a high-resolution layout loads a high-resolution
  // page). The engine's window lives in logical pixels of the window
  // system's scale, which the page's zoom undoes.
  const int scale = ViewScaleFactor(offscreen_);
  // A 400×120 view at scale 2 gets zoom 0.5 and a 200×60 logical window, so the page lays out
  // 400×120 CSS pixels into a 400×120 image.
  webkit_web_view_set_zoom_level(web_view_, 1.0 / scale);
  // Rounds up, so 401 device pixels at scale 2 become 201 logical ones; the floor of 1 keeps the
  // widget non-empty for a zero size.
  const int logical_width = std::max(1, (width + scale - 1) / scale);
  const int logical_height = std::max(1, (height + scale - 1) / scale);
  gtk_widget_set_size_request(GTK_WIDGET(web_view_), logical_width,
                              logical_height);
  gtk_window_resize(GTK_WINDOW(offscreen_), logical_width, logical_height);
  // The image keeps the exact device size, not the rounded-up logical one.
  surface_->SetSize(width, height);
}

cairo_t* WebView::LockDC() {
  return surface_->LockDC();
}

void WebView::UnlockDC() {
  surface_->UnlockDC();
}

bool WebView::FireMouse(unsigned message, int x, int y, unsigned flags) {
  return input_->FireMouse(message, x, y, flags);
}

bool WebView::FireWheel(int x, int y, int delta, unsigned flags) {
  return input_->FireWheel(x, y, delta, flags);
}

bool WebView::FireKeyDown(unsigned virtual_key,
                          unsigned flags,
                          bool system_key) {
  return input_->FireKeyDown(virtual_key, flags, system_key);
}

bool WebView::FireKeyUp(unsigned virtual_key, unsigned flags, bool system_key) {
  return input_->FireKeyUp(virtual_key, flags, system_key);
}

bool WebView::FireKeyPress(unsigned char_code,
                           unsigned flags,
                           bool system_key) {
  return input_->FireKeyPress(char_code, flags, system_key);
}

void WebView::SetFocus() {
  input_->SetFocus();
}

void WebView::KillFocus() {
  input_->KillFocus();
}

mbRect WebView::CaretRect() const {
  return input_->CaretRect();
}

int WebView::CursorType() const {
  return input_->CursorType();
}

void WebView::ShowDevTools() {
  // Developer extras must be on before the inspector can be shown.
  WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  webkit_web_inspector_show(webkit_web_view_get_inspector(web_view_));
}

void WebView::OnPaintUpdated(mbPaintUpdatedCallback callback, void* param) {
  surface_->OnPaintUpdated(callback, param);
}

void WebView::OnNavigation(mbNavigationCallback callback, void* param) {
  navigation_callback_ = callback;
  navigation_param_ = param;
}

void WebView::OnCreateView(mbCreateViewCallback callback, void* param) {
  create_callback_ = callback;
  create_param_ = param;
}

void WebView::OnJsQuery(mbJsQueryCallback callback, void* param) {
  queries_->OnJsQuery(callback, param);
}

void WebView::OnLoadingFinish(mbLoadingFinishCallback callback, void* param) {
  loads_->OnLoadingFinish(callback, param);
}

void WebView::ResponseQuery(int64_t query_id,
                            int custom_msg,
                            const char* response) {
  queries_->ResponseQuery(query_id, custom_msg, response);
}

// static
void WebView::OnScaleFactorThunk(GObject* object,
                                 GParamSpec* pspec,
                                 WebView* self) {
  // The page is laid out again in logical pixels of the new scale.
  self->LayOut(self->surface_->width(), self->surface_->height());
}

// static
gboolean WebView::OnDecidePolicyThunk(WebKitWebView* view,
                                      WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type,
                                      WebView* self) {
  // Navigation actions go to the embedder's callback and responses go to the load reports;
  // returning FALSE for any other type leaves the engine's default decision.
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      return self->OnNavigationAction(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return self->loads_->OnResponse(
          WEBKIT_RESPONSE_POLICY_DECISION(decision));
    default:
      return FALSE;
  }
}

bool WebView::OnNavigationAction(WebKitNavigationPolicyDecision* decision) {
  // Without a callback, every navigation goes on.
  if (!navigation_callback_)
    return false;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(decision);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  mbNavigationType type =
      ToNavigationType(webkit_navigation_action_get_navigation_type(action));
  // When the callback returns true, FALSE leaves the decision to the engine. Otherwise the
  // navigation is ignored, and TRUE tells the engine the decision was taken. A missing URI reaches
  // the callback as an empty string.
  if (navigation_callback_(id_, navigation_param_, type, uri ? uri : ""))
    return false;
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return true;
}

// static
GtkWidget* WebView::OnCreateThunk(WebKitWebView* view,
                                  WebKitNavigationAction* action,
                                  WebView* self) {
  // The embedder only hears of the request; whatever it does, the engine gets no widget, so
  // window.open returns null in the page.
  self->OnCreateRequest(action);
  // No page ever gets a second window.
  return nullptr;
}

void WebView::OnCreateRequest(WebKitNavigationAction* action) {
  if (!create_callback_)
    return;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  mbNavigationType type =
      ToNavigationType(webkit_navigation_action_get_navigation_type(action));
  // The features are sent zeroed; none of the action's window features are read.
  mbWindowFeatures features = {};
  create_callback_(id_, create_param_, type, uri ? uri : "", &features);
}

// static
void WebView::OnLoadChangedThunk(WebKitWebView* view,
                                 WebKitLoadEvent event,
                                 WebView* self) {
  self->OnLoadChanged(event);
}

void WebView::OnLoadChanged(WebKitLoadEvent event) {
  // Only the commit reaches the query channel and the surface, and it reaches them before
  // LoadReports. LoadReports sees every load event, the commit included.
  if (event == WEBKIT_LOAD_COMMITTED) {
    const char* url = webkit_web_view_get_uri(web_view_);
    queries_->OnPageCommitted(url ? url : "");
    surface_->OnPageCommitted();
  }
  loads_->OnLoadChanged(event);
}

// static
gboolean WebView::OnLoadFailedThunk(WebKitWebView* view,
                                    WebKitLoadEvent event,
                                    const char* failing_uri,
                                    GError* error,
                                    WebView* self) {
  // The returned value tells the engine whether the failure was handled.
  return self->loads_->OnLoadFailed(failing_uri, error);
}

bool WebView::DocumentMayAsk(const std::string& url) const {
  // The program's own pages and those of the hosts of the settings; a
  // frame that sent the top frame elsewhere leaves a page that asks
  // nothing.
  return g_str_has_prefix(url.c_str(), "res:") ||
         library_->IsSettingsHostUrl(url);
}

}  // namespace webview
