#ifndef FETRA_SRC_HTTP_GET_H_
#define FETRA_SRC_HTTP_GET_H_

#include <string>

#include "platform/fetch_limits.h"

namespace fetra {

// Fetches `url` (http or https only, redirects not followed) and returns the
// body: gzip-inflated when `gunzip`, otherwise up to its first zero byte. The
// HTTP status is not looked at. A body larger than `limits.max_body_size`
// (received or inflated) and a fetch that takes longer than
// `limits.time_limit_ms` fail. Any failure is logged to stderr and gives the
// empty text; a transfer that failed also sets `transfer_error`, when given,
// to its reason ("Couldn't connect to server"), which is left empty
// otherwise.
std::string HttpGet(const std::string& url,
                    bool gunzip,
                    const platform::FetchLimits& limits = {},
                    std::string* transfer_error = nullptr);

// Inflates a gzip body (window bits 31, 32 KiB output steps). A truncated
// body gives what could be inflated; an error, or an output larger than
// `max_size`, gives the empty text.
std::string GunzipBody(const std::string& body,
                       size_t max_size = platform::kMaxFetchBodySize);

}  // namespace fetra

#endif  // FETRA_SRC_HTTP_GET_H_
