#include "components/downloader/retry_policy.h"

#include <utility>

namespace cv_paxkit {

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

RetryPolicy::RetryPolicy(NowFunction now) : now_(std::move(now)) {}

RetryPolicy::Verdict RetryPolicy::AfterFailure(int tries,
                                               FailureKind kind) const {
  Verdict verdict;
  const int max_tries = streak_ >= kGiveUpStreak ? 1 : kMaxTries;
  if (kind == FailureKind::kFinal || tries >= max_tries) {
    verdict.give_up = true;
    return verdict;
  }
  verdict.retry_at = now_() + kFirstBackoff * (1 << (tries - 1));
  return verdict;
}

}  // namespace cv_paxkit
