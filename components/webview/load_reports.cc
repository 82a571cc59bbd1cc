#include "components/webview/load_reports.h"

namespace webview {

namespace {

// Seconds a load or a navigation may take until its page is committed, and
// a view's first load until its page paints; a load that takes longer
// failed, as one the server refused.
constexpr guint kPageTimeoutSeconds = 15;

std::string NoPageWithin(const char* what) {
  return std::string(what) + " within " + std::to_string(kPageTimeoutSeconds) +
         " s";
}

}  // namespace

LoadReports::LoadReports(mbWebView id, WebKitWebView* web_view)
    : id_(id), web_view_(web_view) {}

LoadReports::~LoadReports() {
  StopCommitTimer();
  StopPaintTimer();
}

void LoadReports::OnLoadingFinish(mbLoadingFinishCallback callback,
                                  void* param) {
  callback_ = callback;
  param_ = param;
}

uint64_t LoadReports::Expect(const std::string& url) {
  requested_url_ = url;
  StopCommitTimer();
  StartCommitTimer();
  // The bound on the first paint runs from the latest load asked for, across
  // the navigations of the page's own that follow it.
  if (!painted_) {
    StopPaintTimer();
    paint_timer_ =
        g_timeout_add_seconds(kPageTimeoutSeconds, &OnPaintTimeoutThunk, this);
  }
  return ++serial_;
}

void LoadReports::StartCommitTimer() {
  commit_timer_ =
      g_timeout_add_seconds(kPageTimeoutSeconds, &OnCommitTimeoutThunk, this);
}

void LoadReports::StopCommitTimer() {
  if (commit_timer_)
    g_source_remove(commit_timer_);
  commit_timer_ = 0;
}

void LoadReports::StopPaintTimer() {
  if (paint_timer_)
    g_source_remove(paint_timer_);
  paint_timer_ = 0;
}

// static
gboolean LoadReports::OnCommitTimeoutThunk(gpointer data) {
  auto* self = static_cast<LoadReports*>(data);
  self->commit_timer_ = 0;
  self->OnCommitTimeout();
  return G_SOURCE_REMOVE;
}

void LoadReports::OnCommitTimeout() {
  EndUncommitted(NoPageWithin("no page"));
}

void LoadReports::EndUncommitted(const std::string& reason) {
  // A load still waiting for its host never starts; one on its way stops.
  ++serial_;
  reported_ = false;
  Report(requested_url_.empty() ? NavigatedUrl() : requested_url_.c_str(),
         MB_LOADING_FAILED, reason);
  webkit_web_view_stop_loading(web_view_);
}

// static
gboolean LoadReports::OnPaintTimeoutThunk(gpointer data) {
  auto* self = static_cast<LoadReports*>(data);
  self->paint_timer_ = 0;
  self->OnPaintTimeout();
  return G_SOURCE_REMOVE;
}

void LoadReports::OnPaintTimeout() {
  const std::string reason = NoPageWithin("no page painted");
  if (commit_timer_) {
    // Not committed either: it ends as a load out of time does.
    StopCommitTimer();
    EndUncommitted(reason);
    return;
  }
  // A committed page fails, unless its load was told already; it is left
  // to its embedder.
  Report(NavigatedUrl(), MB_LOADING_FAILED, reason);
}

const char* LoadReports::NavigatedUrl() const {
  // The main resource is the navigation's from its request on; the view's
  // address follows only once the page commits.
  WebKitWebResource* page = webkit_web_view_get_main_resource(web_view_);
  const char* url = page ? webkit_web_resource_get_uri(page) : nullptr;
  if (!url || !*url)
    url = webkit_web_view_get_uri(web_view_);
  return url ? url : "";
}

void LoadReports::OnPagePainted() {
  painted_ = true;
  StopPaintTimer();
}

void LoadReports::OnLoadChanged(WebKitLoadEvent event) {
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      reported_ = false;
      // A navigation of the page's own (a refresh, a script sending the
      // frame elsewhere, a form) is bound as a load asked for is.
      if (!commit_timer_) {
        requested_url_.clear();
        StartCommitTimer();
      }
      break;
    case WEBKIT_LOAD_COMMITTED:
      StopCommitTimer();
      break;
    case WEBKIT_LOAD_FINISHED: {
      // A page the server answered with an error status did not load.
      WebKitWebResource* page = webkit_web_view_get_main_resource(web_view_);
      WebKitURIResponse* response =
          page ? webkit_web_resource_get_response(page) : nullptr;
      const guint status =
          response ? webkit_uri_response_get_status_code(response) : 0;
      const char* url = webkit_web_view_get_uri(web_view_);
      if (status >= 400) {
        Report(url, MB_LOADING_FAILED, "HTTP " + std::to_string(status));
      } else {
        Report(url, MB_LOADING_SUCCEEDED, "");
      }
      break;
    }
    default:
      break;
  }
}

bool LoadReports::OnLoadFailed(const char* failing_uri, GError* error) {
  // A load given up for a newer one, or one the navigation callback kept
  // from starting, did not fail.
  const bool canceled = g_error_matches(error, WEBKIT_NETWORK_ERROR,
                                        WEBKIT_NETWORK_ERROR_CANCELLED) ||
                        (error && error->domain == WEBKIT_POLICY_ERROR);
  Report(failing_uri, canceled ? MB_LOADING_CANCELED : MB_LOADING_FAILED,
         error ? error->message : "");
  // No error page of the engine's own: the view keeps what it showed and
  // its embedder decides what a failed page means.
  return true;
}

bool LoadReports::OnResponse(WebKitResponsePolicyDecision* decision) {
  if (webkit_response_policy_decision_is_mime_type_supported(decision))
    return false;
  // What the engine cannot show is never saved as a download either. A
  // page that comes as such a file did not load.
  if (webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
    WebKitURIResponse* response =
        webkit_response_policy_decision_get_response(decision);
    const char* url = webkit_uri_response_get_uri(response);
    const char* mime_type = webkit_uri_response_get_mime_type(response);
    Report(url, MB_LOADING_FAILED,
           std::string("not a page (") + (mime_type ? mime_type : "") + ")");
  }
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return true;
}

void LoadReports::Report(const char* url,
                         mbLoadingResult result,
                         const std::string& reason) {
  if (reported_)
    return;
  reported_ = true;
  if (callback_)
    callback_(id_, param_, nullptr, url ? url : "", result, reason.c_str());
}

}  // namespace webview
