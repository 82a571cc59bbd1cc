/*
 * Decides whether a server certificate that the engine refused only for an unknown authority is
 * accepted through the settings' authority file, and builds the normalized https host addresses
 * the settings name. TlsTrust reads that file into a GLib TLS database on the first Accepts call
 * that gets past its checks, and keeps it until destruction. HostUrlOf is the one normalizing step
 * SettingsHostUrls uses, so such addresses can be compared as plain strings.
 */
#include "components/webview/tls_trust.h"

#include <algorithm>
#include <cstring>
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
  // Any other flag combination, such as an expired certificate or a name mismatch, is refused
  // outright, even when unknown-CA is also set.
  if (!certificate || host.empty() || errors != G_TLS_CERTIFICATE_UNKNOWN_CA)
    return false;
  if (!database_loaded_) {
    // Set before the read, so a missing or unreadable file is tried and warned about once; later
    // calls see a null database_ and refuse.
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
  // Port 443 only fills the identity; verification matches the certificate against the host name
  // or address.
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
  // Zero flags means the chain verified against the file with no problem found.
  return flags == 0;
}

std::vector<std::string> SettingsHostUrls() {
  std::vector<std::string> urls;
  for (settings::Setting setting :
       settings::SettingsOfKind(settings::SettingKind::kHost)) {
    const std::string host = platform::GetSetting(setting);
    const std::string url = HostUrlOf(settings::HttpsUrl(setting, "/"));
    // Skips settings whose value is empty or whose address has no https host; a repeated address
    // keeps only its first place in the list.
    if (!host.empty() && !url.empty() &&
        std::find(urls.begin(), urls.end(), url) == urls.end()) {
      urls.push_back(url);
    }
  }
  return urls;
}

std::string HostUrlOf(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri)
    return "";
  std::string result;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  if (scheme && g_ascii_strcasecmp(scheme, "https") == 0 && host && *host) {
    char* lower = g_ascii_strdown(host, -1);
    // GUri gives an IPv6 literal without brackets; a colon in the host marks one, and the brackets
    // are put back so a port can follow.
    const bool ipv6 = std::strchr(lower, ':') != nullptr;
    result =
        std::string("https://") + (ipv6 ? "[" : "") + lower + (ipv6 ? "]" : "");
    g_free(lower);
    const int port = g_uri_get_port(uri);
    // An absent port (-1) and 443 both leave the port out, so two spellings of the default port
    // give the same string.
    if (port > 0 && port != 443)
      result += ":" + std::to_string(port);
    result += "/";
  }
  g_uri_unref(uri);
  return result;
}

}  // namespace webview
