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

// The update list, fetched while the launcher starts, before its window
// exists: a connection within 5 s, each address at most 10 s in all, and
// all addresses together at most 12 s, so that the window or the game comes
// soon whatever the list hosts do (refuse, never answer or trickle).
inline constexpr long kUpdateListConnectTimeoutSeconds = 5;
inline constexpr long kUpdateListAddressTimeLimitMs = 10 * 1000;
inline constexpr long kUpdateListTimeBudgetMs = 12 * 1000;

// The limits of one fetch; the defaults above unless a caller narrows them.
struct FetchLimits {
  size_t max_body_size = kMaxFetchBodySize;
  long time_limit_ms = kFetchTimeLimitMs;
  // 0: the fetcher's own bound for making the connection.
  long connect_timeout_seconds = 0;

  // The bound for making the connection, `fetchers_own` unless narrowed.
  long ConnectTimeoutSeconds(long fetchers_own) const {
    return connect_timeout_seconds > 0 ? connect_timeout_seconds : fetchers_own;
  }
};

}  // namespace platform

#endif  // PLATFORM_FETCH_LIMITS_H_
