#ifndef COMPONENTS_WEBVIEW_PAGE_QUERY_CHANNEL_H_
#define COMPONENTS_WEBVIEW_PAGE_QUERY_CHANNEL_H_

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "components/webview/mb.h"

namespace webview {

// The page-query channel of one view: window.mbQuery in the main frame of
// every page, its queries to the query callback and each answer back to
// the page that asked, once. Only the main frame's script holds the secret
// that makes a message a query, only a document whose address `may_ask`
// allows has its queries answered, and an answer never reaches a later
// page. UI thread only.
class PageQueryChannel {
 public:
  // `manager` is the user content manager of `web_view`; both outlive this.
  PageQueryChannel(mbWebView id,
                   WebKitUserContentManager* manager,
                   WebKitWebView* web_view,
                   std::function<bool(const std::string& url)> may_ask);
  ~PageQueryChannel();
  PageQueryChannel(const PageQueryChannel&) = delete;
  PageQueryChannel& operator=(const PageQueryChannel&) = delete;

  void OnJsQuery(mbJsQueryCallback callback, void* param);
  void ResponseQuery(int64_t query_id, int custom_msg, const char* response);
  // The main frame holds a new document from `url`: the answers owed to
  // the document it replaced are dropped.
  void OnPageCommitted(const std::string& url);

 private:
  struct PendingQuery {
    std::string page_token;
    double page_id = 0;
  };

  static void OnScriptMessageThunk(WebKitUserContentManager* manager,
                                   WebKitJavascriptResult* result,
                                   PageQueryChannel* self);
  void OnScriptMessage(JSCValue* value);

  const mbWebView id_;
  WebKitUserContentManager* const manager_;
  WebKitWebView* const web_view_;
  const std::function<bool(const std::string& url)> may_ask_;
  // Known only to the script given to the view's main frame.
  const std::string secret_;
  // The address of the main frame's committed document.
  std::string document_url_;

  mbJsQueryCallback query_callback_ = nullptr;
  void* query_param_ = nullptr;
  int64_t next_query_id_ = 1;
  std::map<int64_t, PendingQuery> pending_queries_;
};

}  // namespace webview

#endif  // COMPONENTS_WEBVIEW_PAGE_QUERY_CHANNEL_H_
