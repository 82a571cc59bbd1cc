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

// A failed attempt of an entry that gets no further waits twice as long as
// the one before, from half a second up to 8 s, the last try falling at the
// end of 30 s without progress, and the next failure gives up; an attempt
// that got further counts again from one; a refused range starts a resumed
// whole file over and fails anything else.
TEST(RetryPolicyTest, WaitsThenGivesUp) {
  using Next = RetryPolicy::Next;
  struct Step {
    FailureKind kind = FailureKind::kTransient;
    int64_t reached = 0;  // Data received up to here before it failed.
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;  // Each failed at its retry time.
    bool restartable;
    Next next;  // After the last failure.
    int wait_ms;
    bool restart;
  } cases[] = {
      {"first", {{}}, false, Next::kRetry, 500, false},
      {"fifth", std::vector<Step>(5), false, Next::kRetry, 8000, false},
      // At 0, 0.5, 1.5, 3.5, 7.5, 15.5 and 23.5 s: the last try at 30 s.
      {"seventh", std::vector<Step>(7), false, Next::kRetry, 6500, false},
      {"eighth", std::vector<Step>(8), false, Next::kGiveUp, -1, false},
      {"eighth after progress",
       {{}, {}, {}, {}, {}, {}, {}, {FailureKind::kTransient, 100}},
       false,
       Next::kRetry,
       500,
       false},
      {"final", {{FailureKind::kFinal}}, true, Next::kFail, -1, false},
      {"range refused, resumed file",
       {{FailureKind::kTransient, 10}, {FailureKind::kRangeRefused, 10}},
       true,
       Next::kRetry,
       1000,
       true},
      {"range refused, asked range",
       {{FailureKind::kRangeRefused, 10}},
       false,
       Next::kFail,
       -1,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRetryClock clock;
    RetryPolicy policy(&clock);
    RetryPolicy::Tries tries = policy.Start(0);
    RetryPolicy::Verdict verdict;
    for (const Step& step : c.steps) {
      if (verdict.retry_at > clock.Now())
        clock.Advance(verdict.retry_at - clock.Now());
      policy.Progressed();  // Other entries get on.
      policy.Reached(&tries, step.reached);
      verdict = policy.AfterFailure(&tries, step.kind, c.restartable);
    }
    EXPECT_EQ(c.next, verdict.next);
    EXPECT_EQ(c.restart, verdict.restart);
    if (c.wait_ms >= 0) {
      EXPECT_EQ(clock.Now() + milliseconds(c.wait_ms), verdict.retry_at);
    }
  }
}

// Once no entry of the request got further and none was done for 30 s, a
// failed attempt gives up at once, however young its entry's tries.
TEST(RetryPolicyTest, RequestWithoutProgressTriesEachEntryOnce) {
  FakeRetryClock clock;
  RetryPolicy policy(&clock);
  RetryPolicy::Tries first = policy.Start(0);
  clock.Advance(milliseconds(29999));
  EXPECT_FALSE(policy.Stalled());
  RetryPolicy::Tries second = policy.Start(0);
  EXPECT_EQ(RetryPolicy::Next::kRetry,
            policy.AfterFailure(&second, FailureKind::kTransient, false).next);
  // Data that gets an entry further is progress.
  policy.Reached(&first, 10);
  clock.Advance(milliseconds(29999));
  EXPECT_FALSE(policy.Stalled());
  // Data received again is not.
  policy.Reached(&first, 10);
  clock.Advance(milliseconds(1));
  EXPECT_TRUE(policy.Stalled());
  RetryPolicy::Tries third = policy.Start(0);
  EXPECT_EQ(RetryPolicy::Next::kGiveUp,
            policy.AfterFailure(&third, FailureKind::kTransient, false).next);
}

}  // namespace
}  // namespace cv_paxkit
