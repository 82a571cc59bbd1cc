#ifndef LAUNCHER_URL_FETCH_H_
#define LAUNCHER_URL_FETCH_H_

#include <stddef.h>

#include <string>

#include "platform/fetch_limits.h"

// Largest response body FetchUrlText keeps (the limit of every list fetch).
inline constexpr size_t kMaxFetchBodySize = platform::kMaxFetchBodySize;

// Fetches `url` (UTF-8; http or https only) with one GET on the calling
// thread and returns the body up to its first NUL byte; every HTTP status
// counts as a body. Redirects are not followed. TLS is verified against the
// [common] ca_file setting (or the system bundle). A connection that cannot
// be made within `limits.connect_timeout_seconds` (10 s when 0), a transfer
// that moves less than 1 byte/s for 30 s, a
// fetch that takes longer than `limits.time_limit_ms` in all and a body
// longer than `limits.max_body_size` fail. On any failure
// "curl_easy_perform() failed: <url> error:<text>" is written to standard
// error and the result is empty.
std::string FetchUrlText(const std::string& url,
                         const platform::FetchLimits& limits = {});

#endif  // LAUNCHER_URL_FETCH_H_
