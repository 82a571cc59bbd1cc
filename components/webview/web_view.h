#ifndef COMPONENTS_WEBVIEW_WEB_VIEW_H_
#define COMPONENTS_WEBVIEW_WEB_VIEW_H_

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>

#include "components/webview/mb.h"

namespace webview {

class Library;
class LoadReports;
class PageQueryChannel;
class ViewInput;
class ViewSurface;
class ViewTlsErrors;

// One view: an engine web view inside an off-screen top-level window. The
// view makes the engine's widgets, starts loads once the hosts of the
// settings are settled and offers navigations and new windows to the
// embedder; its parts keep the page's pixels (ViewSurface), turn the
// control's window messages into input (ViewInput), carry the page's
// queries (PageQueryChannel), report how loads end (LoadReports) and
// answer certificate errors (ViewTlsErrors). Owned by the Library's view
// table; lives on the UI thread.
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
  static gboolean OnDecidePolicyThunk(WebKitWebView* view,
                                      WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type,
                                      WebView* self);
  static GtkWidget* OnCreateThunk(WebKitWebView* view,
                                  WebKitNavigationAction* action,
                                  WebView* self);
  static void OnLoadChangedThunk(WebKitWebView* view,
                                 WebKitLoadEvent event,
                                 WebView* self);
  static gboolean OnLoadFailedThunk(WebKitWebView* view,
                                    WebKitLoadEvent event,
                                    const char* failing_uri,
                                    GError* error,
                                    WebView* self);

  // Sizes the engine's widgets and the image for `width` × `height` device
  // pixels at the window system's current scale.
  void LayOut(int width, int height);
  bool OnNavigationAction(WebKitNavigationPolicyDecision* decision);
  void OnCreateRequest(WebKitNavigationAction* action);
  void OnLoadChanged(WebKitLoadEvent event);
  // Whether the main frame's document at `url` may ask queries.
  bool DocumentMayAsk(const std::string& url) const;

  Library* const library_;
  const mbWebView id_;
  GtkWidget* offscreen_ = nullptr;
  WebKitWebView* web_view_ = nullptr;
  WebKitUserContentManager* content_manager_ = nullptr;
  WebKitInputMethodContext* im_context_ = nullptr;
  GtkWidget* host_ = nullptr;
  int origin_x_ = 0;
  int origin_y_ = 0;

  std::unique_ptr<ViewSurface> surface_;
  std::unique_ptr<ViewInput> input_;
  std::unique_ptr<PageQueryChannel> queries_;
  std::unique_ptr<LoadReports> loads_;
  std::unique_ptr<ViewTlsErrors> tls_errors_;

  mbNavigationCallback navigation_callback_ = nullptr;
  void* navigation_param_ = nullptr;
  mbCreateViewCallback create_callback_ = nullptr;
  void* create_param_ = nullptr;
};

}  // namespace webview

#endif  // COMPONENTS_WEBVIEW_WEB_VIEW_H_
