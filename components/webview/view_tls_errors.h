#ifndef COMPONENTS_WEBVIEW_VIEW_TLS_ERRORS_H_
#define COMPONENTS_WEBVIEW_VIEW_TLS_ERRORS_H_

#include <webkit2/webkit2.h>

#include <set>
#include <string>

namespace webview {

class Library;

// The certificate errors of one view's loads. A host of the settings whose
// certificate the engine refused only for its unknown authority, and which
// the settings' authority file vouches for, is allowed that certificate in
// the engine's context once, and the load starts again; every other error
// fails the load. UI thread only.
class ViewTlsErrors {
 public:
  // `library` and `web_view` outlive this.
  ViewTlsErrors(Library* library, WebKitWebView* web_view);
  ~ViewTlsErrors();
  ViewTlsErrors(const ViewTlsErrors&) = delete;
  ViewTlsErrors& operator=(const ViewTlsErrors&) = delete;

 private:
  static gboolean OnTlsErrorThunk(WebKitWebView* view,
                                  const char* failing_uri,
                                  GTlsCertificate* certificate,
                                  GTlsCertificateFlags errors,
                                  ViewTlsErrors* self);
  bool OnTlsError(const char* failing_uri,
                  GTlsCertificate* certificate,
                  GTlsCertificateFlags errors);

  Library* const library_;
  WebKitWebView* const web_view_;
  // Hosts whose certificate the authority file vouched for in this view.
  std::set<std::string> allowed_hosts_;
};

}  // namespace webview

#endif  // COMPONENTS_WEBVIEW_VIEW_TLS_ERRORS_H_
