#include "components/webview/tls_trust.h"

#include <algorithm>
#include <utility>

#include "platform/settings.h"
#include "settings/https_url.h"

namespace webview {

TlsTrust::TlsTrust(std::string ca_file) : ca_file_(std::move(ca_file)) {}

TlsTrust::~TlsTrust() {
  if (database_)
    g_object_unref(database_);
}

bool TlsTrust::Accepts(GTlsCertificate* certificate,
                       GTlsCertificateFlags errors,
                       const std::string& host) {
  if (!certificate || host.empty() || errors != G_TLS_CERTIFICATE_UNKNOWN_CA)
    return false;
  if (!database_loaded_) {
    database_loaded_ = true;
    if (!ca_file_.empty()) {
      GError* error = nullptr;
      database_ = g_tls_file_database_new(ca_file_.c_str(), &error);
      if (!database_) {
        g_warning("web view: cannot read the authority file %s: %s",
                  ca_file_.c_str(), error ? error->message : "");
        g_clear_error(&error);
      }
    }
  }
  if (!database_)
    return false;
  GSocketConnectable* identity = g_network_address_new(host.c_str(), 443);
  GError* error = nullptr;
  GTlsCertificateFlags flags = g_tls_database_verify_chain(
      database_, certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER,
      identity, nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, &error);
  g_object_unref(identity);
  if (error) {
    g_clear_error(&error);
    return false;
  }
  return flags == 0;
}

std::vector<std::string> SettingsHostUrls() {
  std::vector<std::string> urls;
  for (settings::Setting setting :
       settings::SettingsOfKind(settings::SettingKind::kHost)) {
    const std::string host = platform::GetSetting(setting);
    const std::string url = settings::HttpsUrl(setting, "/");
    if (!host.empty() &&
        std::find(urls.begin(), urls.end(), url) == urls.end()) {
      urls.push_back(url);
    }
  }
  return urls;
}

}  // namespace webview
