/*
 * Decides, per entry and per request, whether a failed attempt is retried, fails or gives up.
 * ClassifyFailure turns a curl result and HTTP status into a FailureKind. AfterFailure then weighs
 * that kind against the entry's Tries and the request-wide time of last progress. Reached and
 * Progressed feed that progress, and all times come from the injected RetryClock.
 */
#include "components/downloader/retry_policy.h"

#include <algorithm>

namespace cv_paxkit {

namespace {

class SteadyClock final : public RetryClock {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
  std::chrono::milliseconds IdleUntil(TimePoint when) override {
    // A `when` already past gives zero rather than a negative wait.
    return std::max(
        std::chrono::milliseconds(0),
        std::chrono::duration_cast<std::chrono::milliseconds>(when - Now()));
  }
};

}  // namespace

FailureKind ClassifyFailure(CURLcode result, long status) {
  if (result == CURLE_HTTP_RETURNED_ERROR) {
    if (status == 416)
      return FailureKind::kRangeRefused;
    // A 416 is checked first, so it is never counted as a plain client error. 408 and 429 are the
    // only 4xx statuses worth retrying.
    if (status >= 500 || status == 408 || status == 429)
      return FailureKind::kTransient;
    return FailureKind::kFinal;
  }
  switch (result) {
    case CURLE_OK:  // The connection closed before the data was complete.
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return FailureKind::kTransient;
    default:
      return FailureKind::kFinal;
  }
}

RetryClock* RetryClock::Steady() {
  static SteadyClock clock;
  return &clock;
}

// The request counts as progressing from its construction, so Stalled stays false for the first
// kStallLimit.
RetryPolicy::RetryPolicy(RetryClock* clock)
    : clock_(clock), last_progress_(clock->Now()) {}

RetryPolicy::Tries RetryPolicy::Start(int64_t offset) const {
  Tries tries;
  tries.reached = offset;
  tries.since = clock_->Now();
  return tries;
}

void RetryPolicy::Reached(Tries* tries, int64_t offset) {
  // Data received again up to an equal or lower offset does not reset the count or the window.
  if (offset <= tries->reached)
    return;
  tries->reached = offset;
  tries->failed = 0;
  tries->since = Now();
  last_progress_ = tries->since;
}

RetryPolicy::Verdict RetryPolicy::AfterFailure(Tries* tries,
                                               FailureKind kind,
                                               bool restartable) {
  Verdict verdict;
  if (kind == FailureKind::kFinal ||
      (kind == FailureKind::kRangeRefused && !restartable)) {
    verdict.next = Next::kFail;
    return verdict;
  }
  verdict.restart = kind == FailureKind::kRangeRefused;
  const TimePoint now = Now();
  // The window runs from the last progress of this entry, not from its latest failure.
  const TimePoint deadline = tries->since + kStallLimit;
  if (now >= deadline || Stalled()) {
    verdict.next = Next::kGiveUp;
    return verdict;
  }
  ++tries->failed;
  // Failures 1 to 4 wait 500 ms × 2^(failed−1): 0.5, 1, 2 and 4 s. Later ones wait 8 s.
  const std::chrono::milliseconds wait =
      tries->failed > 4 ? std::chrono::milliseconds(kLongestBackoff)
                        : kFirstBackoff * (1 << (tries->failed - 1));
  // Capped at the deadline: a seventh failure at 23.5 s would wait 8 s, so it retries at 30 s
  // instead.
  verdict.retry_at = std::min(now + wait, deadline);
  return verdict;
}

}  // namespace cv_paxkit
