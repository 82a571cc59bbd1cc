#include "components/webview/view_tls_errors.h"

#include "components/webview/library.h"

namespace webview {

ViewTlsErrors::ViewTlsErrors(Library* library, WebKitWebView* web_view)
    : library_(library), web_view_(web_view) {
  g_signal_connect(web_view_, "load-failed-with-tls-errors",
                   G_CALLBACK(&OnTlsErrorThunk), this);
}

ViewTlsErrors::~ViewTlsErrors() {
  g_signal_handlers_disconnect_by_data(web_view_, this);
}

// static
gboolean ViewTlsErrors::OnTlsErrorThunk(WebKitWebView* view,
                                        const char* failing_uri,
                                        GTlsCertificate* certificate,
                                        GTlsCertificateFlags errors,
                                        ViewTlsErrors* self) {
  return self->OnTlsError(failing_uri, certificate, errors);
}

bool ViewTlsErrors::OnTlsError(const char* failing_uri,
                               GTlsCertificate* certificate,
                               GTlsCertificateFlags errors) {
  GUri* uri = g_uri_parse(failing_uri, G_URI_FLAGS_NONE, nullptr);
  if (!uri)
    return false;
  std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  g_uri_unref(uri);
  // The authority file vouches for the hosts of the settings only.
  if (allowed_hosts_.count(host) || !library_->IsSettingsHostUrl(failing_uri) ||
      !library_->tls_trust().Accepts(certificate, errors, host)) {
    g_warning("web view: TLS error %#x for %s", errors, failing_uri);
    return false;
  }
  // The engine now takes exactly this certificate for this host; the load
  // starts again and succeeds without asking here a second time.
  allowed_hosts_.insert(host);
  webkit_web_context_allow_tls_certificate_for_host(
      webkit_web_view_get_context(web_view_), certificate, host.c_str());
  webkit_web_view_load_uri(web_view_, failing_uri);
  return true;
}

}  // namespace webview
