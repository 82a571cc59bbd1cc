#ifndef COMPONENTS_DOWNLOADER_RETRY_POLICY_H_
#define COMPONENTS_DOWNLOADER_RETRY_POLICY_H_

#include <curl/curl.h>

#include <chrono>
#include <cstdint>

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

// The time that retries and the bound on a request without progress are
// measured in. The engine runs on the steady clock; a clock of simulated
// time lets a wait pass at once.
class RetryClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~RetryClock() = default;
  virtual TimePoint Now() = 0;
  // How long the engine, with no transfer in flight, waits for `when` in
  // real time.
  virtual std::chrono::milliseconds IdleUntil(TimePoint when) = 0;
  // The engine waited `waited` of real time for network activity with
  // transfers in flight and none came; `until` is the next time it acts on.
  virtual void Quiet(TimePoint /*until*/,
                     std::chrono::steady_clock::duration /*waited*/) {}

  // The steady clock. Not owned.
  static RetryClock* Steady();
};

// When a failed entry is tried again, when it gives up, and when a request
// that makes no progress stops trying. One per request.
//
// What bounds an entry (or a range) is time without progress: it keeps
// trying while an attempt got further than any before within kStallLimit,
// with waits of 0.5, 1, 2, 4, then 8 s, the last one placed at the end of
// that time, so an outage shorter than kStallLimit fails nothing. An attempt
// that gets no byte for kStallLimit ends its entry alone. Once no entry of
// the request got further and none was done for kStallLimit, the server is
// taken for dead: an entry whose attempt fails gives up at once, so each
// remaining entry is tried once and the request ends soon after.
class RetryPolicy {
 public:
  using TimePoint = RetryClock::TimePoint;

  static constexpr std::chrono::seconds kStallLimit{30};

  // The failed attempts of one entry (or one range of a split entry).
  struct Tries {
    int failed = 0;       // Since an attempt last got further.
    int64_t reached = 0;  // The furthest offset an attempt reached.
    TimePoint since;      // When it got there, or the first attempt began.
  };

  enum class Next {
    kRetry,   // At `retry_at`.
    kFail,    // Another attempt would fail the same way.
    kGiveUp,  // No progress for kStallLimit.
  };
  struct Verdict {
    Next next = Next::kRetry;
    // The entry starts again from its first byte (its data is dropped).
    bool restart = false;
    TimePoint retry_at;
  };

  // `clock` (not owned) outlives the policy.
  explicit RetryPolicy(RetryClock* clock);
  RetryPolicy(const RetryPolicy&) = delete;
  RetryPolicy& operator=(const RetryPolicy&) = delete;

  RetryClock* clock() const { return clock_; }
  TimePoint Now() const { return clock_->Now(); }

  // The tries of an entry (or range) whose first attempt starts now at
  // `offset`.
  Tries Start(int64_t offset) const;
  // An attempt received data up to `offset`: progress when that is further
  // than any attempt before.
  void Reached(Tries* tries, int64_t offset);

  // An attempt of an entry ended with `kind`. `restartable`: the entry is a
  // whole file resumed past its first byte, which may start over when the
  // server refuses its range (a range that was asked for cannot).
  Verdict AfterFailure(Tries* tries, FailureKind kind, bool restartable);

  // When an attempt whose last byte (or start) was at `last_data` has gone
  // without data for too long: it ends its entry.
  static TimePoint QuietDeadline(TimePoint last_data) {
    return last_data + kStallLimit;
  }

  // An entry was done; also the start of the transfers.
  void Progressed() { last_progress_ = Now(); }
  // No entry got further and none was done for kStallLimit.
  bool Stalled() const { return Now() >= last_progress_ + kStallLimit; }

 private:
  static constexpr std::chrono::milliseconds kFirstBackoff{500};
  static constexpr std::chrono::seconds kLongestBackoff{8};

  RetryClock* const clock_;
  TimePoint last_progress_;
};

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_RETRY_POLICY_H_
