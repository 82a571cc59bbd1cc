/*
 * Sets up a libcurl easy handle with its URL, the allowed protocols, how redirects are handled and
 * strict certificate checks.
 */
#include "net/tls_policy.h"

#include <strings.h>

namespace net {

namespace {

constexpr long kMaxRedirects = 5;

bool StartsOnHttps(const std::string& url) {
  // The check ignores case, so "HTTPS:" also counts. It decides whether a redirect may go to plain
  // http.
  return strncasecmp(url.c_str(), "https:", 6) == 0;
}

}  // namespace

void ApplyTlsPolicy(CURL* curl,
                    const std::string& url,
                    const TlsSettings& tls,
                    Redirects redirects) {
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR,
                   StartsOnHttps(url) ? "https" : "http,https");
  if (redirects == Redirects::kFollowed) {
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  }
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 requires the certificate's name to match the host.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!tls.ca_file.empty())
    curl_easy_setopt(curl, CURLOPT_CAINFO, tls.ca_file.c_str());
}

}  // namespace net
