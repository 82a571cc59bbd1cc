/*
 * Connects to an https server, sends no request, and returns libcurl's result code with the PEM
 * text of the server's own certificate. FetchPeerCertificate sets up a fresh handle through
 * ApplyTlsPolicy. LeafPem reads the recorded chain only after a successful handshake.
 */
#include "net/peer_certificate.h"

#include <string_view>

#include "net/curl_init.h"

namespace net {

namespace {

constexpr std::string_view kCertField = "Cert:";

// The PEM text of the first certificate of the chain libcurl kept.
std::string LeafPem(CURL* curl) {
  curl_certinfo* info = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CERTINFO, &info) != CURLE_OK || !info ||
      info->num_of_certs < 1) {
    return std::string();
  }
  for (curl_slist* field = info->certinfo[0]; field; field = field->next) {
    std::string_view text(field->data);
    // Each certinfo field is a "name:value" string; the "Cert:" field holds the PEM, which is
    // returned without that prefix.
    if (text.substr(0, kCertField.size()) == kCertField)
      return std::string(text.substr(kCertField.size()));
  }
  return std::string();
}

}  // namespace

PeerCertificate FetchPeerCertificate(const std::string& url,
                                     const TlsSettings& tls,
                                     long timeout_seconds) {
  InitCurlOnce();
  PeerCertificate result;
  CURL* curl = curl_easy_init();
  if (!curl) {
    result.code = CURLE_FAILED_INIT;
    return result;
  }
  ApplyTlsPolicy(curl, url, tls, Redirects::kNotFollowed);
  // CONNECT_ONLY stops after the handshake, so nothing reaches the server; CERTINFO makes libcurl
  // keep the chain that LeafPem reads.
  curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(curl, CURLOPT_CERTINFO, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout_seconds);
  result.code = curl_easy_perform(curl);
  // The chain is read only on CURLE_OK, so a refused peer leaves pem empty.
  if (result.code == CURLE_OK)
    result.pem = LeafPem(curl);
  curl_easy_cleanup(curl);
  return result;
}

}  // namespace net
