#include "components/webview/page_query_channel.h"

#include <utility>

#include "base/rand_util.h"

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

PageQueryChannel::PageQueryChannel(
    mbWebView id,
    WebKitUserContentManager* manager,
    WebKitWebView* web_view,
    std::function<bool(const std::string& url)> may_ask)
    : id_(id),
      manager_(manager),
      web_view_(web_view),
      may_ask_(std::move(may_ask)),
      secret_(MakeSecret()) {
  const std::string query_script =
      kQueryScriptHead + secret_ + kQueryScriptTail;
  WebKitUserScript* script = webkit_user_script_new(
      query_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager_, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler(
      manager_, kQueryHandlerName);
  g_signal_connect(manager_, "script-message-received::mbQuery",
                   G_CALLBACK(&OnScriptMessageThunk), this);
}

PageQueryChannel::~PageQueryChannel() {
  g_signal_handlers_disconnect_by_data(manager_, this);
  webkit_user_content_manager_unregister_script_message_handler(
      manager_, kQueryHandlerName);
}

void PageQueryChannel::OnJsQuery(mbJsQueryCallback callback, void* param) {
  query_callback_ = callback;
  query_param_ = param;
}

void PageQueryChannel::OnPageCommitted(const std::string& url) {
  // A new page cannot take the answers of the page it replaced.
  pending_queries_.clear();
  document_url_ = url;
}

void PageQueryChannel::ResponseQuery(int64_t query_id,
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
void PageQueryChannel::OnScriptMessageThunk(WebKitUserContentManager* manager,
                                            WebKitJavascriptResult* result,
                                            PageQueryChannel* self) {
  self->OnScriptMessage(webkit_javascript_result_get_js_value(result));
}

void PageQueryChannel::OnScriptMessage(JSCValue* value) {
  if (!value || !jsc_value_is_object(value))
    return;
  // Sub-frames reach the channel too; they do not know the secret.
  if (StringProperty(value, "secret") != secret_)
    return;
  PendingQuery query;
  query.page_token = StringProperty(value, "token");
  query.page_id = NumberProperty(value, "id");
  const int custom_msg = static_cast<int>(NumberProperty(value, "customMsg"));
  const std::string request = StringProperty(value, "request");
  if (query.page_token.empty() || !query_callback_ || !may_ask_(document_url_))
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
