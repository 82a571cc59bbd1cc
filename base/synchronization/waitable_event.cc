/*
 * Implements a signalled flag guarded by a mutex, with a condition variable that wakes waiters.
 * Signal sets the flag and wakes all waiters on a manual event, or one on an automatic event.
 * Wait, TimedWait and IsSignaled read the flag under the same mutex. On an automatic event, the
 * caller that finds the flag set clears it, so each Signal lets at most one caller through.
 */
#include "base/synchronization/waitable_event.h"

#include <chrono>

namespace base {

WaitableEvent::WaitableEvent(ResetPolicy reset_policy,
                             InitialState initial_state)
    : manual_(reset_policy == ResetPolicy::MANUAL),
      signaled_(initial_state == InitialState::SIGNALED) {}

WaitableEvent::WaitableEvent(bool manual_reset, bool initially_signaled)
    : manual_(manual_reset), signaled_(initially_signaled) {}

WaitableEvent::~WaitableEvent() = default;

void WaitableEvent::Reset() {
  std::lock_guard<std::mutex> hold(mutex_);
  signaled_ = false;
}

void WaitableEvent::Signal() {
  std::lock_guard<std::mutex> hold(mutex_);
  signaled_ = true;
  if (manual_)
    cv_.notify_all();
  else
    cv_.notify_one();
}

bool WaitableEvent::IsSignaled() {
  std::lock_guard<std::mutex> hold(mutex_);
  bool result = signaled_;
  if (result && !manual_)
    signaled_ = false;
  return result;
}

void WaitableEvent::Wait() {
  std::unique_lock<std::mutex> hold(mutex_);
  // The predicate covers spurious wakeups and a Signal that came before this wait began.
  cv_.wait(hold, [this] { return signaled_; });
  if (!manual_)
    signaled_ = false;
}

bool WaitableEvent::TimedWait(const TimeDelta& wait_delta) {
  std::unique_lock<std::mutex> hold(mutex_);
  // A negative delta counts as zero, so the deadline is now and the call only reports whether the
  // event is already signalled.
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::microseconds(wait_delta.is_negative()
                                                ? 0
                                                : wait_delta.InMicroseconds());
  // wait_until returns the predicate's value at the deadline, so false means the event was still
  // unsignalled.
  if (!cv_.wait_until(hold, deadline, [this] { return signaled_; }))
    return false;
  if (!manual_)
    signaled_ = false;
  return true;
}

}  // namespace base
