#ifndef COMPONENTS_WEBVIEW_TLS_TRUST_H_
#define COMPONENTS_WEBVIEW_TLS_TRUST_H_

#include <gio/gio.h>

#include <string>
#include <vector>

namespace webview {

// Trust in servers whose certificate the system's store does not know but
// the certificate authority file of the settings ([common] ca_file) signs.
class TlsTrust {
 public:
  // `ca_file` empty: no authority besides the system's.
  explicit TlsTrust(std::string ca_file);
  ~TlsTrust();
  TlsTrust(const TlsTrust&) = delete;
  TlsTrust& operator=(const TlsTrust&) = delete;

  // True when the engine refused `certificate` of `host` only because its
  // authority is unknown (`errors` is exactly G_TLS_CERTIFICATE_UNKNOWN_CA)
  // and the chain verifies against the authority file for `host`: valid
  // dates, a server certificate, the host's name or address.
  bool Accepts(GTlsCertificate* certificate,
               GTlsCertificateFlags errors,
               const std::string& host);

  bool has_authority_file() const { return !ca_file_.empty(); }

 private:
  std::string ca_file_;
  GTlsDatabase* database_ = nullptr;
  bool database_loaded_ = false;
};

// The addresses ("https://host[:port]/") of every host the settings name:
// a view trusts each of them through the authority file wherever it meets
// it, in its page or in the page's frames, scripts and pictures.
std::vector<std::string> SettingsHostUrls();

// The address of the host that serves `url` in the form SettingsHostUrls()
// gives ("https://host[:port]/", the host in lower case, no port 443); ""
// for any scheme but https.
std::string HostUrlOf(const std::string& url);

}  // namespace webview

#endif  // COMPONENTS_WEBVIEW_TLS_TRUST_H_
