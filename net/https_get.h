#ifndef NET_HTTPS_GET_H_
#define NET_HTTPS_GET_H_

#include <curl/curl.h>
#include <stddef.h>

#include <atomic>
#include <string>

#include "net/tls_policy.h"

namespace net {

struct GetLimits {
  // A longer body ends the transfer as a failure.
  size_t max_body_size = 0;
  // 0: no limit of its own.
  long connect_timeout_seconds = 0;
  // From connecting to the last byte; 0: no limit.
  long time_limit_ms = 0;
  // A transfer that moves less than 1 byte/s for this long fails; 0: no
  // such limit.
  long stall_seconds = 0;
  // When given: the transfer ends (CURLE_ABORTED_BY_CALLBACK) within about
  // a second of this turning true, and does not start when it already is.
  // Not owned; it outlives the call.
  const std::atomic<bool>* stop = nullptr;
};

struct GetResult {
  CURLcode code = CURLE_OK;
  // As received (no content decoding), whatever the HTTP status.
  std::string body;
  // The HTTP status of the answer; 0 when none came.
  long status = 0;
  // The body would have been longer than the limit.
  bool too_large = false;
  // The body could not be kept.
  bool out_of_memory = false;
};

// One GET of `url` into memory on the calling thread, under the TLS policy
// (redirects not followed) and `limits`. Initialises libcurl for the whole
// process on first use.
GetResult HttpsGet(const std::string& url,
                   const TlsSettings& tls,
                   const GetLimits& limits);

}  // namespace net

#endif  // NET_HTTPS_GET_H_
