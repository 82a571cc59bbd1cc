#ifndef COMPONENTS_WEBVIEW_WEB_VIEW_H_
#define COMPONENTS_WEBVIEW_WEB_VIEW_H_

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "components/webview/mb.h"

namespace webview {

class Library;

// One view: an engine web view inside an off-screen top-level window. The
// engine renders the page into the window's surface; the view keeps a
// 32-bit image of it that the embedding control blends into its own render
// target, and turns the control's window messages into GDK events for the
// engine. Owned by the Library's view table; lives on the UI thread.
class WebView {
 public:
  WebView(Library* library, mbWebView id, WebKitWebContext* context);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  mbWebView id() const { return id_; }

  void SetHost(GtkWidget* host);
  // The view's top-left corner in its host window, in device pixels.
  void SetHostOffset(int x, int y);
  void SetTransparent(bool transparent);
  void LoadUrl(const char* url);
  void Resize(int width, int height);

  // The image of the view's pixels, brought up to date.
  cairo_t* LockDC();
  void UnlockDC();

  bool FireMouse(unsigned message, int x, int y, unsigned flags);
  bool FireWheel(int x, int y, int delta, unsigned flags);
  bool FireKeyDown(unsigned virtual_key, unsigned flags, bool system_key);
  bool FireKeyUp(unsigned virtual_key, unsigned flags, bool system_key);
  bool FireKeyPress(unsigned char_code, unsigned flags, bool system_key);
  void SetFocus();
  void KillFocus();
  mbRect CaretRect() const;
  int CursorType() const;
  void ShowDevTools();

  void OnPaintUpdated(mbPaintUpdatedCallback callback, void* param);
  void OnNavigation(mbNavigationCallback callback, void* param);
  void OnCreateView(mbCreateViewCallback callback, void* param);
  void OnJsQuery(mbJsQueryCallback callback, void* param);
  void OnLoadingFinish(mbLoadingFinishCallback callback, void* param);
  void ResponseQuery(int64_t query_id, int custom_msg, const char* response);

 private:
  static void OnScaleFactorThunk(GObject* object,
                                 GParamSpec* pspec,
                                 WebView* self);
  static gboolean OnDamageThunk(GtkWidget* widget,
                                GdkEventExpose* event,
                                WebView* self);
  static gboolean OnDecidePolicyThunk(WebKitWebView* view,
                                      WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type,
                                      WebView* self);
  static GtkWidget* OnCreateThunk(WebKitWebView* view,
                                  WebKitNavigationAction* action,
                                  WebView* self);
  static gboolean OnTlsErrorThunk(WebKitWebView* view,
                                  const char* failing_uri,
                                  GTlsCertificate* certificate,
                                  GTlsCertificateFlags errors,
                                  WebView* self);
  static gboolean StopWindowFocusEvent(GtkWidget* widget,
                                       GdkEventFocus* event,
                                       WebView* self);
  static void OnLoadChangedThunk(WebKitWebView* view,
                                 WebKitLoadEvent event,
                                 WebView* self);
  static gboolean OnLoadFailedThunk(WebKitWebView* view,
                                    WebKitLoadEvent event,
                                    const char* failing_uri,
                                    GError* error,
                                    WebView* self);
  static void OnScriptMessageThunk(WebKitUserContentManager* manager,
                                   WebKitJavascriptResult* result,
                                   WebView* self);

  void OnDamage(const GdkRectangle& area);
  bool OnNavigationAction(WebKitNavigationPolicyDecision* decision);
  bool OnResponse(WebKitResponsePolicyDecision* decision);
  static gboolean OnCommitTimeoutThunk(gpointer data);
  void StartCommitTimer();
  void StopCommitTimer();
  void OnCommitTimeout();
  // Whether the main frame's document may ask queries.
  bool DocumentMayAsk() const;
  void OnCreateRequest(WebKitNavigationAction* action);
  bool OnTlsError(const char* failing_uri,
                  GTlsCertificate* certificate,
                  GTlsCertificateFlags errors);
  void OnScriptMessage(JSCValue* value);
  void OnLoadChanged(WebKitLoadEvent event);
  // Tells the loading-finish callback how the current load ended, once.
  void ReportLoad(const char* url,
                  mbLoadingResult result,
                  const std::string& reason);

  // Sends `event` to the engine's widget and frees it.
  bool Dispatch(GdkEvent* event);
  GdkWindow* EventWindow() const;
  void SendWindowFocus(bool in);
  guint KeyboardState() const;
  int ScaleFactor() const;

  Library* const library_;
  const mbWebView id_;
  // Known only to the script given to the view's main frame.
  const std::string query_secret_;
  GtkWidget* offscreen_ = nullptr;
  WebKitWebView* web_view_ = nullptr;
  WebKitUserContentManager* content_manager_ = nullptr;
  WebKitInputMethodContext* im_context_ = nullptr;
  GtkWidget* host_ = nullptr;
  int origin_x_ = 0;
  int origin_y_ = 0;

  int width_ = 0;
  int height_ = 0;
  cairo_surface_t* image_ = nullptr;
  cairo_t* image_dc_ = nullptr;
  // Parts of the image older than the engine's surface.
  cairo_region_t* stale_ = nullptr;

  bool shift_down_ = false;
  bool control_down_ = false;
  bool alt_down_ = false;
  unsigned mouse_flags_ = 0;

  mbPaintUpdatedCallback paint_callback_ = nullptr;
  void* paint_param_ = nullptr;
  mbNavigationCallback navigation_callback_ = nullptr;
  void* navigation_param_ = nullptr;
  mbCreateViewCallback create_callback_ = nullptr;
  void* create_param_ = nullptr;
  mbJsQueryCallback query_callback_ = nullptr;
  void* query_param_ = nullptr;
  mbLoadingFinishCallback loading_callback_ = nullptr;
  void* loading_param_ = nullptr;
  // The current load's end was reported.
  bool load_reported_ = false;
  // A page has been committed; paints are reported from then on.
  bool page_committed_ = false;
  // The address of the main frame's committed document.
  std::string document_url_;
  // The address of the latest LoadUrl.
  std::string requested_url_;
  // Ends a load whose page has not been committed in time; 0 when none.
  guint commit_timer_ = 0;

  struct PendingQuery {
    std::string page_token;
    double page_id = 0;
  };
  int64_t next_query_id_ = 1;
  std::map<int64_t, PendingQuery> pending_queries_;
  // Counts LoadUrl calls; a load waiting for its host starts only if no
  // newer one was asked for meanwhile.
  uint64_t load_serial_ = 0;
  // Hosts whose certificate the authority file vouched for in this view.
  std::set<std::string> tls_allowed_hosts_;
};

}  // namespace webview

#endif  // COMPONENTS_WEBVIEW_WEB_VIEW_H_
