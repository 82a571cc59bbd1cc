#include "components/downloader/retry_policy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "components/downloader/fake_retry_clock.h"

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

// Each failed attempt of an entry that gets no further waits twice as long
// as the one before, from half a second, until its sixth gives up; an
// attempt that got further counts again from one; a refused range starts a
// resumed whole file over and fails anything else.
TEST(RetryPolicyTest, WaitsThenGivesUp) {
  FakeRetryClock clock;
  RetryPolicy policy(&clock);
  using Next = RetryPolicy::Next;
  struct Case {
    const char* what;
    std::vector<FailureKind> kinds;  // The failures, in order.
    std::vector<int64_t> reached;    // Offset of each (default 0).
    bool restartable;
    Next next;  // After the last failure.
    int wait_ms;
    bool restart;
  } cases[] = {
      {"first", {FailureKind::kTransient}, {}, false, Next::kRetry, 500, false},
      {"fifth",
       std::vector<FailureKind>(5, FailureKind::kTransient),
       {},
       false,
       Next::kRetry,
       8000,
       false},
      {"sixth",
       std::vector<FailureKind>(6, FailureKind::kTransient),
       {},
       false,
       Next::kGiveUp,
       -1,
       false},
      {"sixth after progress",
       std::vector<FailureKind>(6, FailureKind::kTransient),
       {0, 0, 0, 0, 0, 100},
       false,
       Next::kRetry,
       500,
       false},
      {"progress, then no more",
       std::vector<FailureKind>(6, FailureKind::kTransient),
       {100, 100, 100, 100, 100, 100},
       false,
       Next::kGiveUp,
       -1,
       false},
      {"final", {FailureKind::kFinal}, {}, true, Next::kFail, -1, false},
      {"range refused, resumed file",
       {FailureKind::kTransient, FailureKind::kRangeRefused},
       {10, 10},
       true,
       Next::kRetry,
       1000,
       true},
      {"range refused, asked range",
       {FailureKind::kRangeRefused},
       {10},
       false,
       Next::kFail,
       -1,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RetryPolicy::Tries tries;
    RetryPolicy::Verdict verdict;
    for (size_t i = 0; i < c.kinds.size(); ++i) {
      verdict = policy.AfterFailure(&tries, c.kinds[i],
                                    i < c.reached.size() ? c.reached[i] : 0,
                                    c.restartable);
    }
    EXPECT_EQ(c.next, verdict.next);
    EXPECT_EQ(c.restart, verdict.restart);
    if (c.wait_ms >= 0) {
      EXPECT_EQ(clock.Now() + milliseconds(c.wait_ms), verdict.retry_at);
    }
  }
}

// What ends a request whose server fails everything is time without
// progress, not the tries of its entries.
TEST(RetryPolicyTest, StallsAfterThirtySecondsWithoutProgress) {
  FakeRetryClock clock;
  RetryPolicy policy(&clock);
  EXPECT_EQ(clock.Now() + std::chrono::seconds(30), policy.StallDeadline());
  clock.Advance(milliseconds(29999));
  EXPECT_FALSE(policy.Stalled());
  policy.Progressed();
  clock.Advance(milliseconds(29999));
  EXPECT_FALSE(policy.Stalled());
  clock.Advance(milliseconds(1));
  EXPECT_TRUE(policy.Stalled());
  // Entries that fail meanwhile keep their tries.
  RetryPolicy::Tries tries;
  EXPECT_EQ(
      RetryPolicy::Next::kRetry,
      policy.AfterFailure(&tries, FailureKind::kTransient, 0, false).next);
}

}  // namespace
}  // namespace cv_paxkit
