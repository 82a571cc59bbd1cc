#ifndef COMPONENTS_WEBVIEW_LIBRARY_H_
#define COMPONENTS_WEBVIEW_LIBRARY_H_

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "components/webview/host_trust_probe.h"
#include "components/webview/mb.h"
#include "components/webview/tls_trust.h"

namespace webview {

class WebView;

// The library's process-wide state: the engine context shared by every
// view, the table of live views, the TLS trust of the settings and the
// handler of the "res" scheme. UI thread only.
class Library {
 public:
  static Library* Get();

  // Checks the settings record and starts the engine once.
  bool Init(const void* settings);
  bool initialized() const { return context_ != nullptr; }

  mbWebView CreateView();
  void DestroyView(mbWebView id);
  // The live view of `id`, or null.
  WebView* Find(mbWebView id);

  void SetResHandler(mbResHandler handler, void* param);
  TlsTrust& tls_trust() { return *tls_trust_; }
  HostTrustProbe& host_trust_probe() { return *host_trust_probe_; }
  // The hosts of the settings, settled before any page loads. The
  // authority file vouches for these hosts only, and only their pages (and
  // the program's own "res" pages) have their queries answered.
  const std::vector<std::string>& settings_host_urls() const {
    return settings_host_urls_;
  }
  // Whether `url` is served by a host of the settings.
  bool IsSettingsHostUrl(const std::string& url) const;
  WebKitWebContext* context() const { return context_; }

 private:
  Library();
  ~Library() = delete;

  static void OnResRequest(WebKitURISchemeRequest* request, gpointer data);

  bool init_tried_ = false;
  WebKitWebContext* context_ = nullptr;
  std::unique_ptr<TlsTrust> tls_trust_;
  std::unique_ptr<HostTrustProbe> host_trust_probe_;
  std::vector<std::string> settings_host_urls_;
  mbWebView next_id_ = 1;
  std::map<mbWebView, std::unique_ptr<WebView>> views_;
  mbResHandler res_handler_ = nullptr;
  void* res_param_ = nullptr;
};

// True when `settings` holds this interface's version and a configuration
// text that is a JSON object.
bool IsValidSettingsRecord(const void* settings);

}  // namespace webview

#endif  // COMPONENTS_WEBVIEW_LIBRARY_H_
