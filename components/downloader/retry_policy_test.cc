#include "components/downloader/retry_policy.h"

#include <gtest/gtest.h>

#include <chrono>

namespace cv_paxkit {
namespace {

using std::chrono::milliseconds;

TEST(RetryPolicyTest, ClassifiesFailures) {
  struct Case {
    long status;
    CURLcode result;
    FailureKind kind;
  } cases[] = {
      {503, CURLE_HTTP_RETURNED_ERROR, FailureKind::kTransient},
      {500, CURLE_HTTP_RETURNED_ERROR, FailureKind::kTransient},
      {429, CURLE_HTTP_RETURNED_ERROR, FailureKind::kTransient},
      {408, CURLE_HTTP_RETURNED_ERROR, FailureKind::kTransient},
      {404, CURLE_HTTP_RETURNED_ERROR, FailureKind::kFinal},
      {403, CURLE_HTTP_RETURNED_ERROR, FailureKind::kFinal},
      {416, CURLE_HTTP_RETURNED_ERROR, FailureKind::kRangeRefused},
      {200, CURLE_OK, FailureKind::kTransient},  // Closed early.
      {0, CURLE_COULDNT_CONNECT, FailureKind::kTransient},
      {0, CURLE_OPERATION_TIMEDOUT, FailureKind::kTransient},
      {200, CURLE_PARTIAL_FILE, FailureKind::kTransient},
      {0, CURLE_PEER_FAILED_VERIFICATION, FailureKind::kFinal},
      {0, CURLE_UNSUPPORTED_PROTOCOL, FailureKind::kFinal},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.kind, ClassifyFailure(c.result, c.status))
        << curl_easy_strerror(c.result) << " " << c.status;
  }
}

// After each failed attempt: a wait that doubles from half a second, until
// the fifth try gives up; once entries give up one after another, the next
// failure gives up at once; an entry that is done restores the tries.
TEST(RetryPolicyTest, WaitsThenGivesUp) {
  const auto start = std::chrono::steady_clock::time_point() + milliseconds(7);
  RetryPolicy policy([start] { return start; });
  struct Case {
    int gave_up_before;  // Entries that gave up in a row before.
    int tries;
    FailureKind kind;
    int wait_ms;  // -1: gives up.
  } cases[] = {
      {0, 1, FailureKind::kTransient, 500},
      {0, 2, FailureKind::kTransient, 1000},
      {0, 3, FailureKind::kRangeRefused, 2000},
      {0, 4, FailureKind::kTransient, 4000},
      {0, 5, FailureKind::kTransient, -1},
      {0, 1, FailureKind::kFinal, -1},
      {3, 1, FailureKind::kTransient, 500},
      {3, 4, FailureKind::kTransient, 4000},
      {4, 1, FailureKind::kTransient, -1},
      {9, 1, FailureKind::kRangeRefused, -1},
  };
  for (const Case& c : cases) {
    policy.EntryDone();
    for (int i = 0; i < c.gave_up_before; ++i)
      policy.EntryGaveUp();
    RetryPolicy::Verdict verdict = policy.AfterFailure(c.tries, c.kind);
    SCOPED_TRACE(testing::Message() << "gave up before " << c.gave_up_before
                                    << ", try " << c.tries);
    EXPECT_EQ(c.wait_ms < 0, verdict.give_up);
    if (c.wait_ms >= 0) {
      EXPECT_EQ(start + milliseconds(c.wait_ms), verdict.retry_at);
    }
  }
  policy.EntryDone();
  EXPECT_FALSE(policy.AfterFailure(1, FailureKind::kTransient).give_up);
}

}  // namespace
}  // namespace cv_paxkit
