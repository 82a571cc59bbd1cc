#ifndef PLATFORM_FETCH_LIMITS_H_
#define PLATFORM_FETCH_LIMITS_H_

#include <stddef.h>

namespace platform {

// Largest body a list or text fetch keeps, as received and, for a gzip list,
// once inflated. A longer body makes the fetch fail (a list is at most a few
// megabytes).
inline constexpr size_t kMaxFetchBodySize = 16 * 1024 * 1024;

// Longest a list or text fetch may take, from connecting to the last byte.
// A server that trickles its answer fails the fetch then.
inline constexpr long kFetchTimeLimitMs = 30 * 1000;

// The limits of one fetch; the defaults above unless a caller narrows them.
struct FetchLimits {
  size_t max_body_size = kMaxFetchBodySize;
  long time_limit_ms = kFetchTimeLimitMs;
};

}  // namespace platform

#endif  // PLATFORM_FETCH_LIMITS_H_
