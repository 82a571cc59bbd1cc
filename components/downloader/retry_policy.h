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

  // The steady clock. Not owned.
  static RetryClock* Steady();
};

// When a failed entry is tried again, when it gives up, and when a request
// that makes no progress ends. One per request.
//
// Each entry (or range) has its tries, counted again whenever an attempt
// gets further than any before, so a flaky connection that delivers data
// never exhausts them. What bounds a server that fails everything is time:
// once no byte has arrived and no entry was done for kStallLimit, the
// request's remaining entries end. An outage shorter than both the tries'
// waits and that limit fails no entry.
class RetryPolicy {
 public:
  using TimePoint = RetryClock::TimePoint;

  // Tries of an entry (the first attempt included) while it gets no further:
  // after waits of 0.5, 1, 2, 4 and 8 s, the last one 15.5 s after the first.
  static constexpr int kMaxTries = 6;
  static constexpr std::chrono::seconds kStallLimit{30};

  // The failed attempts of one entry (or one range of a split entry).
  struct Tries {
    int failed = 0;       // Since an attempt last got further.
    int64_t reached = 0;  // The furthest offset an attempt reached.
  };

  enum class Next {
    kRetry,   // At `retry_at`.
    kFail,    // Another attempt would fail the same way.
    kGiveUp,  // The entry used its tries.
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

  // An attempt of an entry ended with `kind` at offset `reached`.
  // `restartable`: the entry is a whole file resumed past its first byte,
  // which may start over when the server refuses its range (a range that
  // was asked for cannot).
  Verdict AfterFailure(Tries* tries,
                       FailureKind kind,
                       int64_t reached,
                       bool restartable);

  // A byte arrived or an entry was done; also the start of the transfers.
  void Progressed() { last_progress_ = Now(); }
  // When the request's remaining entries end unless it progresses first.
  TimePoint StallDeadline() const { return last_progress_ + kStallLimit; }
  bool Stalled() const { return Now() >= StallDeadline(); }

 private:
  static constexpr std::chrono::milliseconds kFirstBackoff{500};

  RetryClock* const clock_;
  TimePoint last_progress_;
};

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_RETRY_POLICY_H_
