#ifndef COMPONENTS_DOWNLOADER_RETRY_POLICY_H_
#define COMPONENTS_DOWNLOADER_RETRY_POLICY_H_

#include <curl/curl.h>

#include <chrono>
#include <functional>

namespace cv_paxkit {

// What a failed attempt of an entry calls for.
enum class FailureKind {
  kFinal,      // Another attempt would fail the same way.
  kTransient,  // Network trouble or a busy server: worth another attempt.
  // The server refused the byte range: the entry may start again from its
  // first byte, if it can.
  kRangeRefused,
};

// `result` of an attempt that ended with an error; `status` is the HTTP
// status when `result` says the server answered with an error.
FailureKind ClassifyFailure(CURLcode result, long status);

// When a failed entry is tried again, and when the engine gives up on it.
// One per request: entries that give up one after another make the others
// give up sooner, so a server that fails everything ends the request in
// minutes rather than hours of back-off.
class RetryPolicy {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using NowFunction = std::function<TimePoint()>;

  // Tries of an entry (the first attempt included) while the server serves.
  static constexpr int kMaxTries = 5;
  // Entries that gave up in a row, with none done in between, after which
  // an entry gets one attempt only.
  static constexpr int kGiveUpStreak = 4;

  struct Verdict {
    bool give_up = false;
    TimePoint retry_at;  // When not giving up.
  };

  explicit RetryPolicy(NowFunction now = &std::chrono::steady_clock::now);

  TimePoint Now() const { return now_(); }

  // An entry's attempt failed; `tries` counts its failed attempts since it
  // last got further, this one included.
  Verdict AfterFailure(int tries, FailureKind kind) const;

  // An entry gave up after its tries; one was fetched.
  void EntryGaveUp() { ++streak_; }
  void EntryDone() { streak_ = 0; }

 private:
  static constexpr std::chrono::milliseconds kFirstBackoff{500};

  NowFunction now_;
  int streak_ = 0;
};

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_RETRY_POLICY_H_
