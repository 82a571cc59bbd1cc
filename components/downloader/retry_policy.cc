#include "components/downloader/retry_policy.h"

#include <algorithm>

namespace cv_paxkit {

namespace {

class SteadyClock final : public RetryClock {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
  std::chrono::milliseconds IdleUntil(TimePoint when) override {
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

RetryPolicy::RetryPolicy(RetryClock* clock)
    : clock_(clock), last_progress_(clock->Now()) {}

RetryPolicy::Verdict RetryPolicy::AfterFailure(Tries* tries,
                                               FailureKind kind,
                                               int64_t reached,
                                               bool restartable) {
  Verdict verdict;
  if (kind == FailureKind::kFinal ||
      (kind == FailureKind::kRangeRefused && !restartable)) {
    verdict.next = Next::kFail;
    return verdict;
  }
  verdict.restart = kind == FailureKind::kRangeRefused;
  if (reached > tries->reached) {
    // The attempt got further than any before: its tries count again.
    tries->reached = reached;
    tries->failed = 0;
  }
  ++tries->failed;
  if (tries->failed >= kMaxTries) {
    verdict.next = Next::kGiveUp;
    return verdict;
  }
  verdict.retry_at = Now() + kFirstBackoff * (1 << (tries->failed - 1));
  return verdict;
}

}  // namespace cv_paxkit
