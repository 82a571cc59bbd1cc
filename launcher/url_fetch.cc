/*
 * Wraps HttpsGet for text fetches. It applies the configured CA file and the caller's limits, with
 * fixed connect and stall defaults, reports any failure on standard error, and returns the body
 * cut at its first NUL.
 */
#include "launcher/url_fetch.h"

#include <curl/curl.h>
#include <stdio.h>

#include "net/https_get.h"
#include "settings/settings_file.h"

namespace {

constexpr long kConnectTimeoutSeconds = 10;
constexpr long kStallSeconds = 30;

}  // namespace

std::string FetchUrlText(const std::string& url,
                         const platform::FetchLimits& limits) {
  net::GetResult got =
      net::HttpsGet(url, net::TlsSettings{settings::CaFile()},
                    {.max_body_size = limits.max_body_size,
                     .connect_timeout_seconds =
                         limits.ConnectTimeoutSeconds(kConnectTimeoutSeconds),
                     .time_limit_ms = limits.time_limit_ms,
                     .stall_seconds = kStallSeconds});
  // Any HTTP status counts as success here; only a transfer error gives an empty result.
  if (got.code != CURLE_OK) {
    if (got.out_of_memory)
      fprintf(stderr, "not enough memory (realloc returned NULL)\n\n");
    if (got.too_large) {
      fprintf(stderr, "response of %s is larger than %zu bytes; dropped\n",
              url.c_str(), limits.max_body_size);
    }
    fprintf(stderr, "curl_easy_perform() failed: %s error:%s\n", url.c_str(),
            curl_easy_strerror(got.code));
    return std::string();
  }
  return got.body.c_str();  // up to the first NUL byte
}
