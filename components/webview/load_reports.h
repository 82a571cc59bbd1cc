#ifndef COMPONENTS_WEBVIEW_LOAD_REPORTS_H_
#define COMPONENTS_WEBVIEW_LOAD_REPORTS_H_

#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>

#include "components/webview/mb.h"

namespace webview {

// How each load of one view ends, told to the loading-finish callback once
// per load: it succeeded; it failed (an error status of the server, an
// error of the engine, a main response that is no page, which is never
// saved as a download either, no page committed within 15 s of the load
// being asked for or of a navigation of the main frame starting, or no
// page's frame painted within 15 s of the latest load being asked for
// while the view has painted none, whatever navigations of the page's own
// came between); or it was canceled (given up
// for a newer load, or kept from starting by the navigation callback).
// A load that runs out of time before its page commits is stopped; a
// committed page that did not paint in time is left to its embedder, which
// decides what a failed page means. UI thread only.
class LoadReports {
 public:
  // `web_view` outlives this.
  LoadReports(mbWebView id, WebKitWebView* web_view);
  ~LoadReports();
  LoadReports(const LoadReports&) = delete;
  LoadReports& operator=(const LoadReports&) = delete;

  void OnLoadingFinish(mbLoadingFinishCallback callback, void* param);

  // A load of `url` was asked for; its page must be committed in time.
  // Answers the load's serial number.
  uint64_t Expect(const std::string& url);
  // Whether the load of `serial` is still the one to make: no newer load
  // was asked for and it has not run out of time.
  bool IsCurrent(uint64_t serial) const { return serial == serial_; }

  // From the engine's signals, passed on by the view.
  void OnLoadChanged(WebKitLoadEvent event);
  bool OnLoadFailed(const char* failing_uri, GError* error);
  // A frame of a committed page was painted.
  void OnPagePainted();
  // A response to decide on; true when it was decided here.
  bool OnResponse(WebKitResponsePolicyDecision* decision);

 private:
  static gboolean OnCommitTimeoutThunk(gpointer data);
  static gboolean OnPaintTimeoutThunk(gpointer data);
  void OnCommitTimeout();
  void OnPaintTimeout();
  // The address of the main frame's latest navigation.
  const char* NavigatedUrl() const;
  // Fails the load that has not committed for `reason` and stops it.
  void EndUncommitted(const std::string& reason);
  void StartCommitTimer();
  void StopCommitTimer();
  void StopPaintTimer();
  // Tells the loading-finish callback how the current load ended, once.
  void Report(const char* url,
              mbLoadingResult result,
              const std::string& reason);

  const mbWebView id_;
  WebKitWebView* const web_view_;
  mbLoadingFinishCallback callback_ = nullptr;
  void* param_ = nullptr;
  // The current load's end was reported.
  bool reported_ = false;
  // Counts the loads asked for (and those that ran out of time).
  uint64_t serial_ = 0;
  // The address of the latest load asked for; empty while a navigation of
  // the page's own is on its way.
  std::string requested_url_;
  // Ends a load whose page has not been committed in time; 0 when none.
  guint commit_timer_ = 0;
  // A page's frame has been painted in this view.
  bool painted_ = false;
  // Fails the load under way when no page has painted in time; 0 when
  // none.
  guint paint_timer_ = 0;
};

}  // namespace webview

#endif  // COMPONENTS_WEBVIEW_LOAD_REPORTS_H_
