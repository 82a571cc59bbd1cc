#ifndef COMPONENTS_WEBVIEW_WEBVIEW_TEST_HOST_H_
#define COMPONENTS_WEBVIEW_WEBVIEW_TEST_HOST_H_

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/webview/mb.h"

namespace webview_test {

// The library's entry points, bound from "miniblink.dll" by bare name.
struct MbApi {
  bool Bind();

  // Whether the last Bind() found every entry point.
  bool bound = false;

  mbInit_t Init = nullptr;
  mbCreateWebView_t CreateWebView = nullptr;
  mbDestroyWebView_t DestroyWebView = nullptr;
  mbSetHandle_t SetHandle = nullptr;
  mbSetTransparent_t SetTransparent = nullptr;
  mbSetAutoDrawToHwnd_t SetAutoDrawToHwnd = nullptr;
  mbLoadURL_t LoadURL = nullptr;
  mbResize_t Resize = nullptr;
  mbGetLockedViewDC_t GetLockedViewDC = nullptr;
  mbUnlockViewDC_t UnlockViewDC = nullptr;
  mbFireMouseEvent_t FireMouseEvent = nullptr;
  mbFireMouseWheelEvent_t FireMouseWheelEvent = nullptr;
  mbFireKeyDownEvent_t FireKeyDownEvent = nullptr;
  mbFireKeyUpEvent_t FireKeyUpEvent = nullptr;
  mbFireKeyPressEvent_t FireKeyPressEvent = nullptr;
  mbSetFocus_t SetFocus = nullptr;
  mbKillFocus_t KillFocus = nullptr;
  mbGetCaretRect_t GetCaretRect = nullptr;
  mbGetCursorInfoType_t GetCursorInfoType = nullptr;
  mbSetDebugConfig_t SetDebugConfig = nullptr;
  mbOnPaintUpdated_t OnPaintUpdated = nullptr;
  mbOnNavigation_t OnNavigation = nullptr;
  mbOnCreateView_t OnCreateView = nullptr;
  mbOnJsQuery_t OnJsQuery = nullptr;
  mbOnLoadingFinish_t OnLoadingFinish = nullptr;
  mbResponseQuery_t ResponseQuery = nullptr;
  mbSetResHandler_t SetResHandler = nullptr;
};
MbApi& Api();

// Runs the UI thread's main context until `done` answers true or
// `timeout_ms` passed; answers `done`'s last answer.
bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 30000);

// A visible top-level window that hosts one view the way the launcher's
// control does: it draws the view's pixels over a green background,
// blended with `opacity`, and forwards its mouse and key events.
class TestHost {
 public:
  struct Query {
    int64_t id;
    int custom_msg;
    std::string request;
  };
  struct Navigation {
    int type;
    std::string url;
  };
  struct LoadEnd {
    std::string url;
    mbLoadingResult result;
    std::string reason;
  };

  TestHost(int x, int y, int width, int height, double opacity = 1.0);
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  mbWebView view() const { return view_; }
  GtkWidget* window() const { return window_; }
  // The X id of the host window once it is on screen; "" if it is not.
  std::string WindowId() const;
  void Load(const std::string& url);

  // The queries the page sent so far.
  const std::vector<Query>& queries() const { return queries_; }
  bool HasQuery(const std::string& request) const;
  // Waits for a query with this text; its id, or -1.
  int64_t WaitForQuery(const std::string& request, int timeout_ms = 30000);
  const std::vector<Navigation>& navigations() const { return navigations_; }
  const std::vector<Navigation>& create_requests() const {
    return create_requests_;
  }
  const std::vector<mbRect>& paints() const { return paints_; }
  const std::vector<LoadEnd>& load_ends() const { return load_ends_; }
  // Waits for the end of a load: the first one not yet waited for.
  std::optional<LoadEnd> WaitForLoadEnd();

  // What the navigation callback answers.
  bool allow_navigation = true;

 private:
  static void OnPaint(mbWebView view,
                      void* param,
                      mbViewDC dc,
                      int x,
                      int y,
                      int cx,
                      int cy);
  static mbBool OnNavigation(mbWebView view,
                             void* param,
                             mbNavigationType type,
                             const char* url);
  static mbWebView OnCreateView(mbWebView view,
                                void* param,
                                mbNavigationType type,
                                const char* url,
                                const mbWindowFeatures* features);
  static void OnQuery(mbWebView view,
                      void* param,
                      void* es,
                      int64_t query_id,
                      int custom_msg,
                      const char* request);
  static void OnLoadingFinish(mbWebView view,
                              void* param,
                              void* frame,
                              const char* url,
                              mbLoadingResult result,
                              const char* reason);
  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, TestHost* self);
  static gboolean OnButton(GtkWidget* widget,
                           GdkEventButton* event,
                           TestHost* self);
  static gboolean OnMotion(GtkWidget* widget,
                           GdkEventMotion* event,
                           TestHost* self);

  GtkWidget* window_ = nullptr;
  GtkWidget* area_ = nullptr;
  mbWebView view_ = 0;
  double opacity_;
  std::vector<Query> queries_;
  std::vector<Navigation> navigations_;
  std::vector<Navigation> create_requests_;
  std::vector<mbRect> paints_;
  std::vector<LoadEnd> load_ends_;
  size_t load_ends_waited_ = 0;
};

}  // namespace webview_test

#endif  // COMPONENTS_WEBVIEW_WEBVIEW_TEST_HOST_H_
