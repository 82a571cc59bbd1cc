#ifndef LAUNCHER_URL_FETCH_H_
#define LAUNCHER_URL_FETCH_H_

#include <stddef.h>

#include <string>

// Largest response body FetchUrlText keeps. A longer body ends the transfer
// as a failure (an update list is a few lines).
inline constexpr size_t kMaxFetchBodySize = 16 * 1024 * 1024;

// Fetches `url` (UTF-8) with one GET on the calling thread and returns the
// body up to its first NUL byte; every HTTP status counts as a body.
// Redirects are not followed. TLS is verified against the [common] ca_file
// setting (or the system bundle). A connection that cannot be made within
// 10 s, or a transfer that moves less than 1 byte/s for 30 s, fails. On any
// failure "curl_easy_perform() failed: <url> error:<text>" is written to
// standard error and the result is empty.
std::string FetchUrlText(const std::string& url);

// Replaces the connect timeout and the stall time (seconds) for tests.
void SetFetchTimeoutsForTesting(long connect_seconds, long stall_seconds);

#endif  // LAUNCHER_URL_FETCH_H_
