#ifndef FETRA_SRC_HTTP_GET_H_
#define FETRA_SRC_HTTP_GET_H_

#include <string>

#include "platform/fetch_limits.h"

namespace fetra {

// Fetches `url` (http or https only, redirects not followed) and returns the
// body: gzip-inflated when `gunzip`, otherwise up to its first zero byte.
// Any failure is logged to stderr and gives the empty text, with `error`,
// when given, set to its reason (left empty otherwise):
// - the transfer failed: libcurl's text ("Couldn't connect to server");
// - the answer's status is not 2xx: "HTTP <status>"; an error page is not a
//   list;
// - the body is larger than `limits.max_body_size`, as received or once
//   inflated: "larger than <n> bytes";
// - the gzip body cannot be inflated: "inflate failed";
// - the fetch took longer than `limits.time_limit_ms`: "Timeout was
//   reached";
// - the launcher stopped the task whose request is being composed
//   (ListFetchStop): "stopped"; the fetch ends within about a second.
std::string HttpGet(const std::string& url,
                    bool gunzip,
                    const platform::FetchLimits& limits = {},
                    std::string* error = nullptr);

// Inflates a gzip body (window bits 31, 32 KiB output steps). A truncated
// body gives what could be inflated; an error, or an output larger than
// `max_size`, gives the empty text and sets `error` to the reason.
std::string GunzipBody(const std::string& body,
                       size_t max_size = platform::kMaxFetchBodySize,
                       std::string* error = nullptr);

}  // namespace fetra

#endif  // FETRA_SRC_HTTP_GET_H_
