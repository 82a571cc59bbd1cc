#include "components/webview/web_view.h"

#include <cmath>

#include "base/rand_util.h"
#include "components/webview/caret_im_context.h"
#include "components/webview/cursor_types.h"
#include "components/webview/input_events.h"
#include "components/webview/library.h"
#include "platform/key_codes.h"
#include "platform/mouse_flags.h"

namespace webview {

namespace {

constexpr char kQueryHandlerName[] = "mbQuery";

// Gives the main frame of every page window.mbQuery. The page keeps the
// callbacks of its queries under its own numbers and a token of the page, so
// an answer that arrives after the page was left never reaches the next
// page. The message channel itself is open to every frame; only messages
// carrying the view's secret, which this script alone holds, are queries.
constexpr char kQueryScriptHead[] = "(function () {\n  var secret = '";
constexpr char kQueryScriptTail[] = R"JS(';
  if (window.mbQuery || !window.webkit || !window.webkit.messageHandlers ||
      !window.webkit.messageHandlers.mbQuery) {
    return;
  }
  var channel = window.webkit.messageHandlers.mbQuery;
  var token = Math.random().toString(36).slice(2) + Date.now().toString(36);
  var next = 1;
  var pending = new Map();
  Object.defineProperty(window, 'mbQuery', {
    value: function (customMsg, request, onResponse) {
      var id = next++;
      if (typeof onResponse === 'function') pending.set(id, onResponse);
      channel.postMessage({secret: secret, token: token, id: id,
                           customMsg: customMsg | 0,
                           request: String(request)});
    }
  });
  Object.defineProperty(window, '__mbQueryResponse', {
    value: function (pageToken, id, customMsg, response) {
      if (pageToken !== token || !pending.has(id)) return;
      var onResponse = pending.get(id);
      pending.delete(id);
      onResponse(customMsg, response);
    }
  });
})();)JS";

// Seconds a load may take until its page is committed; a load that takes
// longer failed, as one the server refused.
constexpr guint kCommitTimeoutSeconds = 15;

// Queries kept for an answer; a page that asks more without answers loses
// the oldest.
constexpr size_t kMaxPendingQueries = 1024;

constexpr char kQueryResponseBody[] =
    "if (window.__mbQueryResponse) window.__mbQueryResponse(t, i, m, r);";

// 128 bits from the kernel's cryptographic source, as hexadecimal digits.
std::string MakeSecret() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string secret;
  for (int i = 0; i < 32; ++i)
    secret += kDigits[base::RandInt(0, 15)];
  return secret;
}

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

std::string StringProperty(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string result;
  if (value && jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    result = text ? text : "";
    g_free(text);
  }
  if (value)
    g_object_unref(value);
  return result;
}

double NumberProperty(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  double result = 0;
  if (value && jsc_value_is_number(value))
    result = jsc_value_to_double(value);
  if (value)
    g_object_unref(value);
  return result;
}

}  // namespace

WebView::WebView(Library* library, mbWebView id, WebKitWebContext* context)
    : library_(library),
      id_(id),
      query_secret_(MakeSecret()),
      stale_(cairo_region_create()) {
  offscreen_ = gtk_offscreen_window_new();
  // An RGBA visual keeps the page's alpha in the window's surface.
  if (GdkVisual* visual =
          gdk_screen_get_rgba_visual(gtk_widget_get_screen(offscreen_))) {
    gtk_widget_set_visual(offscreen_, visual);
  }
  gtk_widget_set_app_paintable(offscreen_, TRUE);

  content_manager_ = webkit_user_content_manager_new();
  const std::string query_script =
      kQueryScriptHead + query_secret_ + kQueryScriptTail;
  WebKitUserScript* script = webkit_user_script_new(
      query_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_manager_, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler(
      content_manager_, kQueryHandlerName);
  g_signal_connect(content_manager_, "script-message-received::mbQuery",
                   G_CALLBACK(&OnScriptMessageThunk), this);

  web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                           context, "user-content-manager",
                                           content_manager_, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
  // Software rendering: the page's pixels must land in the off-screen
  // window's surface, which a GPU compositor would bypass.
  webkit_settings_set_hardware_acceleration_policy(
      settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Scripts may ask for windows; the new-view callback answers them.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  im_context_ = CreateCaretImContext();
  webkit_web_view_set_input_method_context(web_view_, im_context_);
  GdkRGBA white = {1, 1, 1, 1};
  webkit_web_view_set_background_color(web_view_, &white);

  gtk_container_add(GTK_CONTAINER(offscreen_), GTK_WIDGET(web_view_));
  // After the engine's own handlers, which it connected when it was added.
  g_signal_connect(offscreen_, "focus-in-event",
                   G_CALLBACK(&StopWindowFocusEvent), this);
  g_signal_connect(offscreen_, "focus-out-event",
                   G_CALLBACK(&StopWindowFocusEvent), this);
  g_signal_connect(offscreen_, "damage-event", G_CALLBACK(&OnDamageThunk),
                   this);
  g_signal_connect(offscreen_, "notify::scale-factor",
                   G_CALLBACK(&OnScaleFactorThunk), this);
  g_signal_connect(web_view_, "decide-policy", G_CALLBACK(&OnDecidePolicyThunk),
                   this);
  g_signal_connect(web_view_, "create", G_CALLBACK(&OnCreateThunk), this);
  g_signal_connect(web_view_, "load-failed-with-tls-errors",
                   G_CALLBACK(&OnTlsErrorThunk), this);
  g_signal_connect(web_view_, "load-changed", G_CALLBACK(&OnLoadChangedThunk),
                   this);
  g_signal_connect(web_view_, "load-failed", G_CALLBACK(&OnLoadFailedThunk),
                   this);
  Resize(0, 0);
  gtk_widget_show_all(offscreen_);
}

WebView::~WebView() {
  StopCommitTimer();
  g_signal_handlers_disconnect_by_data(content_manager_, this);
  g_signal_handlers_disconnect_by_data(web_view_, this);
  g_signal_handlers_disconnect_by_data(offscreen_, this);
  webkit_user_content_manager_unregister_script_message_handler(
      content_manager_, kQueryHandlerName);
  gtk_widget_destroy(offscreen_);
  g_object_unref(content_manager_);
  g_object_unref(im_context_);
  if (image_dc_)
    cairo_destroy(image_dc_);
  if (image_)
    cairo_surface_destroy(image_);
  cairo_region_destroy(stale_);
}

void WebView::SetHost(GtkWidget* host) {
  host_ = host;
  if (host_) {
    gtk_window_set_screen(GTK_WINDOW(offscreen_), gtk_widget_get_screen(host_));
  }
  SetCaretImHost(im_context_, host_, origin_x_, origin_y_, ScaleFactor());
}

void WebView::SetHostOffset(int x, int y) {
  origin_x_ = x;
  origin_y_ = y;
  SetCaretImHost(im_context_, host_, origin_x_, origin_y_, ScaleFactor());
}

void WebView::SetTransparent(bool transparent) {
  GdkRGBA color = {1, 1, 1, transparent ? 0.0 : 1.0};
  if (transparent)
    color = GdkRGBA{0, 0, 0, 0};
  webkit_web_view_set_background_color(web_view_, &color);
}

void WebView::LoadUrl(const char* url) {
  if (!url)
    return;
  // The newest address wins also when an older one waits for its host.
  const uint64_t serial = ++load_serial_;
  Library* library = library_;
  const mbWebView id = id_;
  std::string address = url;
  requested_url_ = address;
  StartCommitTimer();
  // Every host of the settings, whose pages, frames, scripts and pictures
  // the page may hold, is settled before the page loads.
  library_->host_trust_probe().Prepare(
      library_->settings_host_urls(), [library, id, serial, address] {
        WebView* view = library->Find(id);
        if (view && view->load_serial_ == serial)
          webkit_web_view_load_uri(view->web_view_, address.c_str());
      });
}

void WebView::StartCommitTimer() {
  StopCommitTimer();
  commit_timer_ =
      g_timeout_add_seconds(kCommitTimeoutSeconds, &OnCommitTimeoutThunk, this);
}

void WebView::StopCommitTimer() {
  if (commit_timer_)
    g_source_remove(commit_timer_);
  commit_timer_ = 0;
}

// static
gboolean WebView::OnCommitTimeoutThunk(gpointer data) {
  auto* self = static_cast<WebView*>(data);
  self->commit_timer_ = 0;
  self->OnCommitTimeout();
  return G_SOURCE_REMOVE;
}

void WebView::OnCommitTimeout() {
  // A load still waiting for its host never starts; one on its way stops.
  ++load_serial_;
  load_reported_ = false;
  ReportLoad(requested_url_.c_str(), MB_LOADING_FAILED,
             "no page within " + std::to_string(kCommitTimeoutSeconds) + " s");
  webkit_web_view_stop_loading(web_view_);
}

int WebView::ScaleFactor() const {
  int scale = gtk_widget_get_scale_factor(offscreen_);
  return scale > 0 ? scale : 1;
}

void WebView::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (image_ && width == width_ && height == height_)
    return;
  width_ = width;
  height_ = height;
  // The view's size is in device pixels, and so are the page's CSS pixels:
  // the embedder's layout, not the window system's scale, decides how
  // large a page is (a high-resolution layout loads a high-resolution
  // page). The engine's window lives in logical pixels of the window
  // system's scale, which the page's zoom undoes.
  const int scale = ScaleFactor();
  webkit_web_view_set_zoom_level(web_view_, 1.0 / scale);
  const int logical_width = std::max(1, (width + scale - 1) / scale);
  const int logical_height = std::max(1, (height + scale - 1) / scale);
  gtk_widget_set_size_request(GTK_WIDGET(web_view_), logical_width,
                              logical_height);
  gtk_window_resize(GTK_WINDOW(offscreen_), logical_width, logical_height);
  if (image_dc_)
    cairo_destroy(image_dc_);
  if (image_)
    cairo_surface_destroy(image_);
  image_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
  image_dc_ = cairo_create(image_);
  cairo_region_destroy(stale_);
  cairo_rectangle_int_t all = {0, 0, width_, height_};
  stale_ = cairo_region_create_rectangle(&all);
}

cairo_t* WebView::LockDC() {
  cairo_surface_t* source =
      gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(offscreen_));
  if (source && !cairo_region_is_empty(stale_)) {
    cairo_t* cr = cairo_create(image_);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    const int count = cairo_region_num_rectangles(stale_);
    for (int i = 0; i < count; ++i) {
      cairo_rectangle_int_t rect;
      cairo_region_get_rectangle(stale_, i, &rect);
      cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    }
    cairo_clip(cr);
    const int scale = ScaleFactor();
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image_);
    cairo_region_destroy(stale_);
    stale_ = cairo_region_create();
  }
  cairo_save(image_dc_);
  return image_dc_;
}

void WebView::UnlockDC() {
  cairo_restore(image_dc_);
}

GdkWindow* WebView::EventWindow() const {
  return gtk_widget_get_window(GTK_WIDGET(web_view_));
}

bool WebView::Dispatch(GdkEvent* event) {
  gboolean handled = gtk_widget_event(GTK_WIDGET(web_view_), event);
  gdk_event_free(event);
  return handled;
}

bool WebView::FireMouse(unsigned message, int x, int y, unsigned flags) {
  GdkWindow* window = EventWindow();
  if (!window)
    return false;
  const double scale = ScaleFactor();
  bool handled = false;
  for (GdkEvent* event :
       MakeMouseEvents(window, message, x / scale, y / scale, flags)) {
    handled = Dispatch(event) || handled;
  }
  mouse_flags_ = flags;
  return handled;
}

bool WebView::FireWheel(int x, int y, int delta, unsigned flags) {
  GdkWindow* window = EventWindow();
  if (!window || delta == 0)
    return false;
  const double scale = ScaleFactor();
  bool handled = false;
  for (GdkEvent* event :
       MakeWheelEvents(window, x / scale, y / scale, delta, flags)) {
    handled = Dispatch(event) || handled;
  }
  return handled;
}

guint WebView::KeyboardState() const {
  guint state = 0;
  if (shift_down_)
    state |= GDK_SHIFT_MASK;
  if (control_down_)
    state |= GDK_CONTROL_MASK;
  if (alt_down_)
    state |= GDK_MOD1_MASK;
  return state | (platform::StateFromMouseFlags(mouse_flags_) &
                  (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK));
}

bool WebView::FireKeyDown(unsigned virtual_key,
                          unsigned flags,
                          bool system_key) {
  GdkWindow* window = EventWindow();
  if (!window)
    return false;
  const guint state = KeyboardState() | (system_key ? GDK_MOD1_MASK : 0);
  platform::GdkKey key = platform::GdkKeyFromKeyCode(virtual_key, shift_down_);
  bool is_modifier = true;
  switch (virtual_key) {
    case 0x10:
    case 0xA0:
    case 0xA1:
      shift_down_ = true;
      break;
    case 0x11:
    case 0xA2:
    case 0xA3:
      control_down_ = true;
      break;
    case 0x12:
    case 0xA4:
    case 0xA5:
      alt_down_ = true;
      break;
    default:
      is_modifier = false;
  }
  if (!key.keyval)
    return false;
  // A character key types with the character message that follows; only a
  // shortcut (with Ctrl or Alt) goes as a key press now.
  if (key.types_character && !(state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)))
    return true;
  return Dispatch(MakeKeyEvent(window, true, key.keyval, state, is_modifier));
}

bool WebView::FireKeyUp(unsigned virtual_key, unsigned flags, bool system_key) {
  GdkWindow* window = EventWindow();
  if (!window)
    return false;
  platform::GdkKey key = platform::GdkKeyFromKeyCode(virtual_key, shift_down_);
  bool is_modifier = true;
  switch (virtual_key) {
    case 0x10:
    case 0xA0:
    case 0xA1:
      shift_down_ = false;
      break;
    case 0x11:
    case 0xA2:
    case 0xA3:
      control_down_ = false;
      break;
    case 0x12:
    case 0xA4:
    case 0xA5:
      alt_down_ = false;
      break;
    default:
      is_modifier = false;
  }
  if (!key.keyval)
    return false;
  const guint state = KeyboardState() | (system_key ? GDK_MOD1_MASK : 0);
  return Dispatch(MakeKeyEvent(window, false, key.keyval, state, is_modifier));
}

bool WebView::FireKeyPress(unsigned char_code,
                           unsigned flags,
                           bool system_key) {
  GdkWindow* window = EventWindow();
  // Control characters (Enter, Tab, Backspace, Escape, Ctrl+letter) came
  // with their key-down.
  if (!window || char_code < 0x20 || char_code == 0x7F)
    return false;
  // With Ctrl or Alt held the key was a shortcut, sent with its key-down.
  if (control_down_ || alt_down_)
    return false;
  // Surrogates of characters beyond the basic plane are not typed.
  if (char_code >= 0xD800 && char_code <= 0xDFFF)
    return false;
  guint keyval = gdk_unicode_to_keyval(char_code);
  const guint state = KeyboardState() & ~(GDK_CONTROL_MASK | GDK_MOD1_MASK);
  bool handled = Dispatch(MakeKeyEvent(window, true, keyval, state, false));
  return handled;
}

void WebView::SendWindowFocus(bool in) {
  GdkWindow* window = gtk_widget_get_window(offscreen_);
  if (!window)
    return;
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.window = GDK_WINDOW(g_object_ref(window));
  event->focus_change.send_event = TRUE;
  event->focus_change.in = in;
  // The engine follows its window's focus through these signals; the
  // window's own handler, which talks to the window system about a window
  // that is not on screen, is held back by StopWindowFocusEvent.
  gboolean handled = FALSE;
  g_signal_emit_by_name(offscreen_, in ? "focus-in-event" : "focus-out-event",
                        event, &handled);
  gtk_widget_send_focus_change(GTK_WIDGET(web_view_), event);
  gdk_event_free(event);
}

// static
gboolean WebView::StopWindowFocusEvent(GtkWidget* widget,
                                       GdkEventFocus* event,
                                       WebView* self) {
  return TRUE;
}

void WebView::SetFocus() {
  gtk_window_set_focus(GTK_WINDOW(offscreen_), GTK_WIDGET(web_view_));
  SendWindowFocus(true);
}

void WebView::KillFocus() {
  SendWindowFocus(false);
}

mbRect WebView::CaretRect() const {
  mbRect rect = GetCaretRect(im_context_);
  const int scale = ScaleFactor();
  return mbRect{rect.x * scale, rect.y * scale, rect.w * scale, rect.h * scale};
}

int WebView::CursorType() const {
  return CursorTypeOfWindow(EventWindow());
}

void WebView::ShowDevTools() {
  WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  webkit_web_inspector_show(webkit_web_view_get_inspector(web_view_));
}

void WebView::OnPaintUpdated(mbPaintUpdatedCallback callback, void* param) {
  paint_callback_ = callback;
  paint_param_ = param;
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
  query_callback_ = callback;
  query_param_ = param;
}

void WebView::OnLoadingFinish(mbLoadingFinishCallback callback, void* param) {
  loading_callback_ = callback;
  loading_param_ = param;
}

void WebView::ResponseQuery(int64_t query_id,
                            int custom_msg,
                            const char* response) {
  auto it = pending_queries_.find(query_id);
  if (it == pending_queries_.end())
    return;
  PendingQuery query = std::move(it->second);
  pending_queries_.erase(it);
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "t", "s", query.page_token.c_str());
  g_variant_dict_insert(&arguments, "i", "d", query.page_id);
  g_variant_dict_insert(&arguments, "m", "i", custom_msg);
  g_variant_dict_insert(&arguments, "r", "s", response ? response : "");
  webkit_web_view_call_async_javascript_function(
      web_view_, kQueryResponseBody, -1, g_variant_dict_end(&arguments),
      nullptr, nullptr, nullptr, nullptr, nullptr);
}

// static
void WebView::OnScaleFactorThunk(GObject* object,
                                 GParamSpec* pspec,
                                 WebView* self) {
  // The page is laid out again in logical pixels of the new scale.
  const int width = self->width_;
  const int height = self->height_;
  self->width_ = -1;
  self->Resize(width, height);
}

// static
gboolean WebView::OnDamageThunk(GtkWidget* widget,
                                GdkEventExpose* event,
                                WebView* self) {
  self->OnDamage(event->area);
  return FALSE;
}

void WebView::OnDamage(const GdkRectangle& area) {
  const int scale = ScaleFactor();
  cairo_rectangle_int_t rect = {area.x * scale, area.y * scale,
                                area.width * scale, area.height * scale};
  cairo_rectangle_int_t bounds = {0, 0, width_, height_};
  cairo_region_t* region = cairo_region_create_rectangle(&rect);
  cairo_region_intersect_rectangle(region, &bounds);
  if (cairo_region_is_empty(region)) {
    cairo_region_destroy(region);
    return;
  }
  cairo_region_get_extents(region, &rect);
  cairo_region_union(stale_, region);
  cairo_region_destroy(region);
  // Until a page is there, what the engine draws is no page's frame.
  if (paint_callback_ && page_committed_) {
    paint_callback_(id_, paint_param_, nullptr, rect.x, rect.y, rect.width,
                    rect.height);
  }
}

// static
gboolean WebView::OnDecidePolicyThunk(WebKitWebView* view,
                                      WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type,
                                      WebView* self) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      return self->OnNavigationAction(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return self->OnResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    default:
      return FALSE;
  }
}

bool WebView::OnResponse(WebKitResponsePolicyDecision* decision) {
  if (webkit_response_policy_decision_is_mime_type_supported(decision))
    return false;
  // What the engine cannot show is never saved as a download either. A
  // page that comes as such a file did not load.
  if (webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
    WebKitURIResponse* response =
        webkit_response_policy_decision_get_response(decision);
    const char* url = webkit_uri_response_get_uri(response);
    const char* mime_type = webkit_uri_response_get_mime_type(response);
    ReportLoad(
        url, MB_LOADING_FAILED,
        std::string("not a page (") + (mime_type ? mime_type : "") + ")");
  }
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return true;
}

bool WebView::OnNavigationAction(WebKitNavigationPolicyDecision* decision) {
  if (!navigation_callback_)
    return false;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(decision);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  mbNavigationType type =
      ToNavigationType(webkit_navigation_action_get_navigation_type(action));
  if (navigation_callback_(id_, navigation_param_, type, uri ? uri : ""))
    return false;
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return true;
}

// static
GtkWidget* WebView::OnCreateThunk(WebKitWebView* view,
                                  WebKitNavigationAction* action,
                                  WebView* self) {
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
  mbWindowFeatures features = {};
  create_callback_(id_, create_param_, type, uri ? uri : "", &features);
}

// static
gboolean WebView::OnTlsErrorThunk(WebKitWebView* view,
                                  const char* failing_uri,
                                  GTlsCertificate* certificate,
                                  GTlsCertificateFlags errors,
                                  WebView* self) {
  return self->OnTlsError(failing_uri, certificate, errors);
}

bool WebView::OnTlsError(const char* failing_uri,
                         GTlsCertificate* certificate,
                         GTlsCertificateFlags errors) {
  GUri* uri = g_uri_parse(failing_uri, G_URI_FLAGS_NONE, nullptr);
  if (!uri)
    return false;
  std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  g_uri_unref(uri);
  // The authority file vouches for the hosts of the settings only.
  if (tls_allowed_hosts_.count(host) ||
      !library_->IsSettingsHostUrl(failing_uri) ||
      !library_->tls_trust().Accepts(certificate, errors, host)) {
    g_warning("web view: TLS error %#x for %s", errors, failing_uri);
    return false;
  }
  // The engine now takes exactly this certificate for this host; the load
  // starts again and succeeds without asking here a second time.
  tls_allowed_hosts_.insert(host);
  webkit_web_context_allow_tls_certificate_for_host(
      webkit_web_view_get_context(web_view_), certificate, host.c_str());
  webkit_web_view_load_uri(web_view_, failing_uri);
  return true;
}

// static
void WebView::OnLoadChangedThunk(WebKitWebView* view,
                                 WebKitLoadEvent event,
                                 WebView* self) {
  self->OnLoadChanged(event);
}

void WebView::OnLoadChanged(WebKitLoadEvent event) {
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      load_reported_ = false;
      break;
    case WEBKIT_LOAD_COMMITTED: {
      StopCommitTimer();
      // A new page cannot take the answers of the page it replaced.
      pending_queries_.clear();
      page_committed_ = true;
      const char* url = webkit_web_view_get_uri(web_view_);
      document_url_ = url ? url : "";
      break;
    }
    case WEBKIT_LOAD_FINISHED: {
      // A page the server answered with an error status did not load.
      WebKitWebResource* page = webkit_web_view_get_main_resource(web_view_);
      WebKitURIResponse* response =
          page ? webkit_web_resource_get_response(page) : nullptr;
      const guint status =
          response ? webkit_uri_response_get_status_code(response) : 0;
      const char* url = webkit_web_view_get_uri(web_view_);
      if (status >= 400) {
        ReportLoad(url, MB_LOADING_FAILED, "HTTP " + std::to_string(status));
      } else {
        ReportLoad(url, MB_LOADING_SUCCEEDED, "");
      }
      break;
    }
    default:
      break;
  }
}

// static
gboolean WebView::OnLoadFailedThunk(WebKitWebView* view,
                                    WebKitLoadEvent event,
                                    const char* failing_uri,
                                    GError* error,
                                    WebView* self) {
  // A load given up for a newer one, or one the navigation callback kept
  // from starting, did not fail.
  const bool canceled = g_error_matches(error, WEBKIT_NETWORK_ERROR,
                                        WEBKIT_NETWORK_ERROR_CANCELLED) ||
                        (error && error->domain == WEBKIT_POLICY_ERROR);
  self->ReportLoad(failing_uri,
                   canceled ? MB_LOADING_CANCELED : MB_LOADING_FAILED,
                   error ? error->message : "");
  // No error page of the engine's own: the view keeps what it showed and
  // its embedder decides what a failed page means.
  return TRUE;
}

void WebView::ReportLoad(const char* url,
                         mbLoadingResult result,
                         const std::string& reason) {
  if (load_reported_)
    return;
  load_reported_ = true;
  if (loading_callback_) {
    loading_callback_(id_, loading_param_, nullptr, url ? url : "", result,
                      reason.c_str());
  }
}

// static
void WebView::OnScriptMessageThunk(WebKitUserContentManager* manager,
                                   WebKitJavascriptResult* result,
                                   WebView* self) {
  self->OnScriptMessage(webkit_javascript_result_get_js_value(result));
}

bool WebView::DocumentMayAsk() const {
  // The program's own pages and those of the hosts of the settings; a
  // frame that sent the top frame elsewhere leaves a page that asks
  // nothing.
  return g_str_has_prefix(document_url_.c_str(), "res:") ||
         library_->IsSettingsHostUrl(document_url_);
}

void WebView::OnScriptMessage(JSCValue* value) {
  if (!value || !jsc_value_is_object(value))
    return;
  // Sub-frames reach the channel too; they do not know the secret.
  if (StringProperty(value, "secret") != query_secret_)
    return;
  PendingQuery query;
  query.page_token = StringProperty(value, "token");
  query.page_id = NumberProperty(value, "id");
  const int custom_msg = static_cast<int>(NumberProperty(value, "customMsg"));
  const std::string request = StringProperty(value, "request");
  if (query.page_token.empty() || !query_callback_ || !DocumentMayAsk())
    return;
  const int64_t query_id = next_query_id_++;
  // Queries that are never answered are forgotten, oldest first.
  if (pending_queries_.size() >= kMaxPendingQueries)
    pending_queries_.erase(pending_queries_.begin());
  pending_queries_[query_id] = std::move(query);
  query_callback_(id_, query_param_, nullptr, query_id, custom_msg,
                  request.c_str());
}

}  // namespace webview
