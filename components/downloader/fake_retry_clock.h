#ifndef COMPONENTS_DOWNLOADER_FAKE_RETRY_CLOCK_H_
#define COMPONENTS_DOWNLOADER_FAKE_RETRY_CLOCK_H_

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

#include "components/downloader/retry_policy.h"

namespace cv_paxkit {

// Simulated time for tests: it stands still while transfers receive data,
// passes kQuietSpeed times faster than real time (at most up to the engine's
// next deadline) while the engine waits in vain for its transfers in flight,
// and an engine with nothing in flight reaches the time it waits for at
// once. `on_advance`
// (optional) runs on the engine's thread after each step, with the time
// passed since the clock was made.
class FakeRetryClock final : public RetryClock {
 public:
  using OnAdvance = std::function<void(std::chrono::milliseconds)>;

  static constexpr int kQuietSpeed = 10;

  explicit FakeRetryClock(OnAdvance on_advance = nullptr)
      : on_advance_(std::move(on_advance)) {}

  TimePoint Now() override { return start_ + Elapsed(); }
  std::chrono::milliseconds IdleUntil(TimePoint when) override {
    Advance(when - Now());
    return std::chrono::milliseconds(0);
  }
  void Quiet(TimePoint until,
             std::chrono::steady_clock::duration waited) override {
    Advance(std::min(until - Now(), waited * kQuietSpeed));
  }
  void Advance(std::chrono::steady_clock::duration by) {
    if (by <= by.zero())
      return;
    elapsed_ns_ += std::chrono::nanoseconds(by).count();
    if (on_advance_)
      on_advance_(
          std::chrono::duration_cast<std::chrono::milliseconds>(Elapsed()));
  }
  std::chrono::nanoseconds Elapsed() const {
    return std::chrono::nanoseconds(elapsed_ns_.load());
  }

 private:
  const TimePoint start_ =
      TimePoint() + std::chrono::hours(1);  // Not the clock's epoch.
  std::atomic<int64_t> elapsed_ns_{0};
  OnAdvance on_advance_;
};

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_FAKE_RETRY_CLOCK_H_
